#include "cli/CommandLine.h"
#include "store/MemberStore.h"
#include "store/StoreAddress.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Which store a run uses: an address read from --database or from socios.conf, what messages show of it (never a
// password), and what the configuration file may and may not say.
class TestStoreAddress : public QObject
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_config;

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("socios")); }

    void init()
    {
        // The configuration file is looked for under XDG_CONFIG_HOME: a folder of the test's own.
        m_config.emplace();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    }

    void parse_data()
    {
        // parameters: "key=value" in key order; an empty display: refused, and `parameters` holds the error's words.
        const DataTable<QString, QString, QString> row("text", "display", "parameters");
        row("a path", "/home/tienda/MIS PROGRAMAS/dorvel.mdb", "/home/tienda/MIS PROGRAMAS/dorvel.mdb", "");
        row("host, port, user, database", "postgresql://caja@tienda.example:5432/socios",
            "postgresql://caja@tienda.example:5432/socios", "dbname=socios host=tienda.example port=5432 user=caja");
        row("the other scheme", "postgres://caja@tienda/socios", "postgresql://caja@tienda/socios",
            "dbname=socios host=tienda user=caja");
        row("a socket folder", "postgresql:///socios?host=/run/postgresql", "postgresql:///socios?host=/run/postgresql",
            "dbname=socios host=/run/postgresql");
        row("a password", "postgresql://caja:s%40creto@tienda/socios", "postgresql://caja@tienda/socios",
            "dbname=socios host=tienda password=s@creto user=caja");
        row("percent-encoded", "postgresql://caja@tienda/socios%20norte?sslmode=require&application_name=caja%201",
            "postgresql://caja@tienda/socios norte",
            "application_name=caja 1 dbname=socios norte host=tienda sslmode=require user=caja");
        row("IPv6", "postgresql://[::1]:6543/socios", "postgresql://[::1]:6543/socios",
            "dbname=socios host=::1 port=6543");
        row("libpq's defaults", "postgresql://", "postgresql:///", "");
        row("an unknown parameter", "postgresql://tienda/socios?sslmod=require", "", "sslmod is not a connection");
        row("a port out of range", "postgresql://tienda/socios?port=70000", "", "the port 70000");
        row("a parameter twice", "postgresql://caja@tienda/socios?user=otra", "", "gives user twice");
        row("a semicolon", "postgresql://tienda/socios?application_name=a%3Bb", "", "cannot be passed on");
        row("empty", "", "", "empty");
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, display);
        QFETCH(QString, parameters);
        QString error;
        const std::optional<StoreAddress> address = StoreAddress::parse(text, &error);
        if (display.isEmpty()) {
            QVERIFY(!address);
            QVERIFY2(error.contains(parameters), qPrintable(error));
            return;
        }
        QVERIFY2(address, qPrintable(error));
        QCOMPARE(address->displayName(), display);
        QStringList found;
        for (auto it = address->parameters().begin(); it != address->parameters().end(); ++it)
            found << it.key() + '=' + it.value();
        QCOMPARE(found.join(' '), parameters);
        if (!address->isServer())
            QCOMPARE(address->path(), text);
    }

    void connectOptionsQuoteValues()
    {
        // What the driver passes on to libpq: each value quoted, so that blanks, quotes and backslashes stay in it.
        const auto address = StoreAddress::parse("postgresql://caja@tienda/socios?options=-c%20x%3D'1'%5C");
        QVERIFY(address);
        QCOMPARE(address->connectOptions({{"connect_timeout", "5"}, {"user", "nadie"}}),
                 "connect_timeout='5';dbname='socios';host='tienda';options='-c x=\\'1\\'\\\\';user='caja'");
    }

    void choice_data()
    {
        // configuration: socios.conf's text ("-": no file); chosen: the display name, or the start of the error.
        const DataTable<QString, QByteArray, QString, bool> row("database", "configuration", "chosen", "ok");
        const QString file = MemberStore::defaultPath().value();
        row("nothing configured", "", "-", file, true);
        row("another program's settings", "", "[ventana]\nancho=800\n", file, true);
        row("a server", "", "[server]\nhost=tienda.example\nport=5433\ndatabase=socios\nuser=caja\n",
            "postgresql://caja@tienda.example:5433/socios", true);
        row("a server on the local socket", "", "[server]\ndatabase=socios\n", "postgresql:///socios", true);
        row("--database over the file", "postgresql://otra@central/socios", "[server]\nhost=tienda\n",
            "postgresql://otra@central/socios", true);
        row("a password in the file", "", "[server]\nhost=tienda\npassword=secreto\n", "the password never goes",
            false);
        row("an unknown key", "", "[server]\nhots=tienda\n", "[server] has no key hots", false);
        row("a port that is no number", "", "[server]\nport=cinco\n", "the port cinco", false);
    }

    void choice()
    {
        QFETCH(QString, database);
        QFETCH(QByteArray, configuration);
        QFETCH(QString, chosen);
        QFETCH(bool, ok);
        // The application's own file, under XDG_CONFIG_HOME.
        QCOMPARE(configurationFile(), m_config->filePath("socios/socios.conf"));
        QFile file(configurationFile());
        if (configuration != "-")
            QVERIFY(QDir().mkpath(m_config->filePath("socios")) && file.open(QIODevice::WriteOnly) &&
                    file.write(configuration) == configuration.size());
        file.close();
        const StoreChoice choice = chooseStore(database);
        QCOMPARE(bool(choice.address), ok);
        if (ok)
            QCOMPARE(choice.address->displayName(), chosen);
        else
            QVERIFY2(choice.error.contains(chosen) && choice.error.contains(configurationFile()) &&
                         !choice.error.contains("secreto"),
                     qPrintable(choice.error));
    }
};

QTEST_GUILESS_MAIN(TestStoreAddress)
#include "TestStoreAddress.moc"
