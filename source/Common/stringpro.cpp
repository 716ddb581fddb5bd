// Replaced by the text helpers.
