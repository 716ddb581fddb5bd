// Replaced by the pad driver.
