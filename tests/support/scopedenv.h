#pragma once

#include <QByteArray>
#include <QtGlobal>

// Puts an environment variable back as it was when the scope ends; optionally sets it for the scope.
class CScopedEnv
{
public:
    explicit CScopedEnv(const char* pszName)
        : m_strName(pszName), m_bWasSet(qEnvironmentVariableIsSet(pszName)), m_strOld(qgetenv(pszName))
    {
    }
    CScopedEnv(const char* pszName, const QByteArray& strValue)
        : CScopedEnv(pszName)
    {
        qputenv(pszName, strValue);
    }
    ~CScopedEnv()
    {
        if (m_bWasSet)
            qputenv(m_strName.constData(), m_strOld);
        else
            qunsetenv(m_strName.constData());
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    QByteArray m_strName;
    bool m_bWasSet;
    QByteArray m_strOld;
};
