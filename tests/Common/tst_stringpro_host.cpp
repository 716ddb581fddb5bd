// User name, host name and address of the host. The host rows run in private mount and
// host-name namespaces with a hosts file of their own, so they never touch the machine.
#include <QtTest>

#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "scopedenv.h"
#include "stringpro.h"

namespace
{

// Checks that CStringPro reads the user name from USER and reports the host name with its first
// IPv4 address. initTestCase enters new mount and UTS namespaces, makes the root mount private and
// bind-mounts three fixture files from m_dir over the resolver's own; any failure there only fills
// m_strSkipReason. host_name_and_address is skipped while that reason is set; otherwise it sets
// the host name for each row and reads both values back. user_name does not look at the reason.
QByteArray HostsFile()
{
    QByteArray hosts = "127.0.0.1 localhost\n"
                       "192.168.1.9 inkvale-other\n"
                       "192.168.1.20 inkvale-pad\n"
                       "10.0.0.7 inkvale-pad\n"
                       "fd00::20 inkvale-v6only\n"
                       "10.1.2.3 inkvale-aliases";
    // More aliases than the first lookup buffer holds.
    for (int i = 0; i < 300; ++i)
        hosts += " alias-number-" + QByteArray::number(i);
    return hosts + "\n";
}

} // namespace

class TestStringProHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void user_name_data();
    void user_name();
    void host_name_and_address_data();
    void host_name_and_address();

private:
    bool WriteAndBind(const QString& strName, const QByteArray& content, const char* pTarget);

    QTemporaryDir m_dir;
    // Empty while the fixture is in place; otherwise it holds the text that each host row passes
    // to QSKIP.
    QByteArray m_strSkipReason;
};

// Writes content to a file in m_dir and bind-mounts it over pTarget, which must already exist. A
// failed open, a short write or a failed mount gives false.
bool TestStringProHost::WriteAndBind(const QString& strName, const QByteArray& content,
                                     const char* pTarget)
{
    QFile file(m_dir.filePath(strName));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return ::mount(QFile::encodeName(file.fileName()).constData(), pTarget, nullptr, MS_BIND,
                   nullptr) == 0;
}

void TestStringProHost::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (::geteuid() != 0)
    {
        m_strSkipReason = "needs root for a private host-name and mount namespace";
        return;
    }
    // The root mount is made private before anything is bound, so the bind mounts below cannot
    // spread back to the parent namespace.
    if (::unshare(CLONE_NEWNS | CLONE_NEWUTS) != 0
        || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        m_strSkipReason = "cannot enter a private host-name and mount namespace";
        return;
    }
    // hosts: files limits lookups to the fixture hosts file, and multi on lets a name listed on
    // several lines return all its addresses.
    if (!WriteAndBind("hosts", HostsFile(), "/etc/hosts")
        || !WriteAndBind("nsswitch.conf", "hosts: files\n", "/etc/nsswitch.conf")
        || !WriteAndBind("host.conf", "multi on\n", "/etc/host.conf"))
        m_strSkipReason = "cannot put the fixture hosts file in place";
}

void TestStringProHost::user_name_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("set") << true << QByteArray("signer");
    // An empty USER and a missing one both expect an empty name.
    QTest::newRow("set but empty") << true << QByteArray();
    QTest::newRow("unset") << false << QByteArray();
}

void TestStringProHost::user_name()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);

    std::string strUser;
    {
        CScopedEnv user("USER");
        if (set)
            qputenv("USER", value);
        else
            qunsetenv("USER");
        strUser = CStringPro::GetCurrentUserName();
    }
    QCOMPARE(QByteArray::fromStdString(strUser), value);
}

void TestStringProHost::host_name_and_address_data()
{
    QTest::addColumn<QByteArray>("hostName");
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("first of two addresses") << QByteArray("inkvale-pad") << QByteArray("192.168.1.20");
    QTest::newRow("one address") << QByteArray("inkvale-other") << QByteArray("192.168.1.9");
    QTest::newRow("ipv6 only") << QByteArray("inkvale-v6only") << QByteArray();
    QTest::newRow("does not resolve") << QByteArray("inkvale-unknown") << QByteArray();
    QTest::newRow("entry larger than a small buffer") << QByteArray("inkvale-aliases")
                                                      << QByteArray("10.1.2.3");
    // This name is on no hosts line, so no address is expected.
    QTest::newRow("longest host name") << QByteArray(64, 'h') << QByteArray();
}

void TestStringProHost::host_name_and_address()
{
    QFETCH(QByteArray, hostName);
    QFETCH(QByteArray, address);

    if (!m_strSkipReason.isEmpty())
        QSKIP(m_strSkipReason.constData());
    // The name changes only in the UTS namespace that initTestCase entered.
    QCOMPARE(::sethostname(hostName.constData(), static_cast<size_t>(hostName.size())), 0);
    QCOMPARE(QByteArray::fromStdString(CStringPro::GetCurrentComputerName()), hostName);
    QCOMPARE(QByteArray::fromStdString(CStringPro::GetCurrentIP()), address);
}

QTEST_APPLESS_MAIN(TestStringProHost)
#include "tst_stringpro_host.moc"
