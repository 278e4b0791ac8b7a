// File > Test Connection and the data-source suggestions, through the real
// window, against a real PostgreSQL reached through ODBC (the test run's own,
// support/userdb-server): the answers an operator gets for right and wrong
// values, a login that never answers, Cancel, and the window closed while it
// waits.

#include "ConnectionReport.h"
#include "PasswordBox.h"
#include "support/SilentServer.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>

#include <memory>

class TestUserDatabase : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void missingValuesTryNothing_data();
    void missingValuesTryNothing();
    void silentServer_data();
    void silentServer();
    void suggestsDataSources();
    void suggestionsStayOutOfTheWay_data();
    void suggestionsStayOutOfTheWay();

private:
    // Goes through the fixture's typing, so the box gets the text as key input.
    void setText(const char *name, const QString &text) { m_fixture->type(name, text); }
    void fill(const QString &dataSource, const QString &user, const QString &password)
    {
        setText("Text6", dataSource);
        setText("Text7", user);
        setText("Text8", password);
    }
    // The action's enabled state shows whether an attempt is under way: it is disabled while the
    // driver waits and enabled again once the attempt ends or is cancelled.
    QAction *testConnection() { return m_fixture->find<QAction>("testconn"); }
    // Test Connection from the File menu, and every box it shows until the
    // attempt is over.
    QList<ModalBox> runTest() { return m_fixture->testConnection(); }

    QString m_password; // of the user "acct"
    // Made and opened afresh for each test in init and dropped in cleanup; silentServer drops it
    // early to close the window mid-attempt, so code after that must check it before use.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestUserDatabase::initTestCase()
{
    // Both values come from the environment the test run sets up: the real password for "acct" and
    // the ODBC configuration file. Without either, no row can reach the database, so the whole
    // case fails here.
    m_password = qEnvironmentVariable("WELCORA_TEST_USERDB_PASSWORD");
    QVERIFY2(!m_password.isEmpty() && !qEnvironmentVariable("ODBCINI").isEmpty(),
        "run through ctest, which starts the test user database");
}

void TestUserDatabase::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
}

void TestUserDatabase::cleanup()
{
    // A box still open here means a test let an attempt answer outside its box reader; failing
    // names that, rather than leaving the next test to hang on it.
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
}

void TestUserDatabase::answers_data()
{
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password"); // "acct's" for the real one
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QStringList>("says");

    // Two database families, each through its own driver, as
    // support/userdb-server sets them up: PostgreSQL's data sources are the
    // machine's, MariaDB's this account's own.
    const struct
    {
        const char *family;
        QString dataSource; // the working one; the others add a word to it
        QString product;
        QString scope;
        QString wrongPassword; // the driver's own words and state
        // Each of these is a fragment of that family's driver message that the matching row
        // expects to find in the box, not the whole text.
        QString noPassword;
        QString stopped;
        QString unknownUser;
    } families[] = {
        {"PostgreSQL", "Zentaro", "The database: PostgreSQL 15.",
            "The data source is defined for every account on this machine (a system data "
            "source).",
            "password authentication failed for user \"acct\" (SQLSTATE 08001)",
            "no password supplied", "(SQLSTATE 08001)", "for user \"nobody\""},
        {"MariaDB", "ZentaroMaria", "The database: MariaDB 10.11",
            "The data source is defined for this account only (a user data source): the sender "
            "sees it only when Zentaro runs the sender under this same account.",
            "Access denied for user 'acct'@'localhost' (using password: YES) (SQLSTATE 28000)",
            "(using password: NO)", "Can't connect to local server through socket",
            "for user 'nobody'"},
    };
    for (const auto &f : families) {
        // For PostgreSQL, the rows that should log in use another data source than the base name
        // that the failing rows extend with a suffix; for MariaDB the two are the same.
        const QString users = f.dataSource == "Zentaro" ? "ZentaroUsers" : f.dataSource;
        // Returns the new row by reference so each call can be chained with <<, and names it
        // "family: case", for example "MariaDB: wrong password".
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QString("%1: %2").arg(f.family, what)));
        };
        row("right values") << users << "acct"
                            << "acct's" << QMessageBox::Information
                            << QStringList {"Connected to the data source \"" + users
                                       + "\" as the user \"acct\", with the password in the "
                                         "\"User DB Login PWD:\" box.",
                                   f.product, f.scope};
        // Checks that non-ASCII user names and passwords reach the driver unchanged; the expected
        // text quotes the user exactly as typed.
        row("a user and password beyond ASCII, exactly as typed")
            << users << "kovrá"
            << "pässwörd €1" << QMessageBox::Information
            << QStringList {"as the user \"kovrá\"", f.product};
        row("wrong password") << users << "acct"
                              << "not it" << QMessageBox::Warning
                              << QStringList {"Could not connect to the data source \"" + users
                                         + "\" as the user \"acct\": the database refused the "
                                           "login.",
                                     "Check the user and the password.",
                                     "What the driver said:", f.wrongPassword};
        row("no such user") << users << "nobody"
                            << "not-nobodys" << QMessageBox::Warning
                            << QStringList {"the database refused the login", f.unknownUser};
        row("empty password the data source asks for")
            << users << "acct"
            << "" << QMessageBox::Warning
            << QStringList {"the database refused the login.",
                   "The \"User DB Login PWD:\" box is empty, and the data source asks for a "
                   "password: type it, then test again.",
                   f.noPassword};
        // These rows keep the base data source and add a suffix, so the Other, Stopped and Nowhere
        // variants must exist in the test configuration beside it.
        row("a database the user may not use")
            << f.dataSource + "Other"
            << "acct"
            << "acct's" << QMessageBox::Warning
            << QStringList {"the database named by the data source does not exist, or this user "
                            "may not use it.",
                   "Check the database's name in the data source, and the user's rights to it.",
                   "other"};
        row("server stopped") << f.dataSource + "Stopped"
                              << "acct"
                              << "acct's" << QMessageBox::Warning
                              << QStringList {"the database server could not be reached.",
                                     "Check that it is running, and where the data source "
                                     "points.",
                                     f.stopped};
        row("a server name that does not resolve")
            << f.dataSource + "Nowhere"
            << "acct"
            << "acct's" << QMessageBox::Warning
            << QStringList {"the name of the database server is not known (it does not resolve "
                            "to an address).",
                   "Check the server's name in the data source.", "no-such-host.invalid"};
    }
    // Outside the family loop: these two rows depend on the machine's data source list and driver
    // setup rather than on one database family.
    QTest::newRow("no such data source")
        << "ZentaroElsewhere"
        << "acct"
        << "acct's" << QMessageBox::Warning
        << QStringList {"\"ZentaroElsewhere\" as the user \"acct\": there is no data source of "
                        "that name on this machine.",
               "The data sources here are: ", "ZentaroUsers", "ZentaroMaria", "(SQLSTATE IM002)"};
    QTest::newRow("the data source's driver is not installed")
        << "ZentaroGoneDriver"
        << "acct"
        << "acct's" << QMessageBox::Warning
        << QStringList {"the driver the data source names, \"Gone Driver\", is not installed on "
                        "this machine.",
               "Install that driver, or point the data source at one that is.", "libgone"};
}

void TestUserDatabase::answers()
{
    QFETCH(QString, dataSource);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QStringList, says);
    // "acct's" in the table stands for the real password, which is read from the environment and
    // never written into the row data or the row names.
    if (password == "acct's")
        password = m_password;
    fill(dataSource, user, password);

    const QList<ModalBox> shown = runTest();
    // Exactly one box per attempt: a second one, or none, means the answer was shown twice or
    // lost.
    QCOMPARE(shown.size(), 1);
    const ModalBox &box = shown.first();
    QCOMPARE(box.title, QString("Welcora"));
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton> {QMessageBox::Ok});
    for (const QString &part : says)
        QVERIFY2(box.text.contains(part), qPrintable(box.text));
    // Skipped for an empty password, since every text contains the empty string and the check
    // would always fail.
    if (!password.isEmpty())
        QVERIFY2(!box.text.contains(password), "the box shows the password");
    // The values as they stand in the boxes: nothing is stored by a test.
    QCOMPARE(m_fixture->store().ReadSetting(Store::DataSource), QString());
    QCOMPARE(m_fixture->store().ReadSetting(Store::LoginPassword), QString());
    // The busy cursor set during the attempt must be gone once the box has been answered.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestUserDatabase::missingValuesTryNothing_data()
{
    QTest::addColumn<QByteArray>("passwordInZentaroIni"); // Discover first, when given
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("says");
    const QString typeIt = "type the password in the \"User DB Login PWD:\" box, then test again. "
                           "No connection was tried.";
    QTest::newRow("\"+@\" in the password box") << QByteArray() << "ZentaroSilent"
                                                << "+@" << typeIt;
    QTest::newRow("emptied by Discover, which asked for it") << QByteArray("+@") << "ZentaroSilent"
                                                             << "" << typeIt;
    QTest::newRow("no data source")
        << QByteArray() << ""
        << "x"
        << "The \"User DB Data Source:\" box is empty: type the name of the data source";
}

void TestUserDatabase::missingValuesTryNothing()
{
    QFETCH(QByteArray, passwordInZentaroIni);
    QFETCH(QString, dataSource);
    QFETCH(QString, password);
    QFETCH(QString, says);
    // The silent server only records whether anyone connects; the checks at the end use it to
    // prove that no attempt was made.
    SilentServer server;
    QVERIFY2(server.listening(), qPrintable(server.error()));
    // Only for rows that give a password for the ini file: it is written there, the path is typed
    // in, and Update is clicked. That must raise the "Enter Login Password !" box and leave the
    // password box empty before the test runs.
    if (!passwordInZentaroIni.isEmpty()) {
        const QString ini = m_fixture->dir() + "/Zentaro.ini";
        TestFiles::write(ini, "[ODBC]\r\nUserDBLoginPasswd=" + passwordInZentaroIni + "\r\n");
        setText("IniFilePath", ini);
        QCOMPARE(
            readModal([&] { m_fixture->click("update"); }).text, QString("Enter Login Password !"));
    }
    fill(dataSource, "acct", password);

    const QList<ModalBox> shown = runTest();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Warning);
    QVERIFY2(shown.first().text.contains(says), qPrintable(shown.first().text));
    // Gives a driver time to connect if the window had started one despite the warning, so that
    // clientWaiting can see it.
    QTest::qWait(200);
    QVERIFY2(!server.clientWaiting(), "a connection was tried");
}

void TestUserDatabase::silentServer_data()
{
    // A server that takes the connection and never answers: psqlODBC gives
    // up at the login timeout; MariaDB's driver never does, and the window
    // keeps its own deadline.
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("operatorDoes");
    for (const char *dataSource : {"ZentaroSilent", "ZentaroMariaSilent"}) {
        for (const char *does : {"wait", "cancel", "close"}) {
            QTest::newRow(qPrintable(QString("%1, the operator: %2").arg(dataSource, does)))
                << dataSource << does;
        }
    }
}

void TestUserDatabase::silentServer()
{
    QFETCH(QString, dataSource);
    QFETCH(QString, operatorDoes);
    // Decides below what must follow an attempt the operator abandons: a hang-up from the driver,
    // or a connection that stays open past the window's deadline.
    const bool driverGivesUp = dataSource == "ZentaroSilent";
    SilentServer server;
    QVERIFY2(server.listening(), qPrintable(server.error()));
    fill(dataSource, "acct", "x");

    QList<ModalBox> shown;
    QProgressDialog *connecting = nullptr;
    QElapsedTimer waited;
    // Stays -1 unless the operator waits; only the wait rows read it.
    qint64 answeredAfter = -1;
    // The last argument bounds how long the reader waits for this whole block, in milliseconds,
    // above the longest wait inside it.
    shown = readModals(
        [&] {
            waited.start();
            m_fixture->trigger("testconn");
            // The window carries on: the driver waits on a thread of its own.
            QVERIFY(!testConnection()->isEnabled());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            // Proves the driver really reached the server before the progress dialog is expected,
            // so the dialog is not waiting on a failed lookup.
            QVERIFY(server.waitForClient(10000));
            // After a second, a way out.
            QTRY_VERIFY_WITH_TIMEOUT(
                (connecting = m_fixture->window().findChild<QProgressDialog *>("connecting"))
                    && connecting->isVisible(),
                5000);
            QCOMPARE(connecting->windowTitle(), QString("Welcora"));
            QVERIFY(connecting->labelText().contains(
                "Connecting to the data source \"" + dataSource + "\" as the user \"acct\""));
            if (operatorDoes == "cancel") {
                // Presses the push button found in the progress dialog, as the operator would,
                // rather than calling cancel directly.
                QTest::mouseClick(connecting->findChild<QPushButton *>(), Qt::LeftButton);
                // At once: the window is the operator's again.
                QVERIFY(testConnection()->isEnabled());
                QCOMPARE(QApplication::overrideCursor(), nullptr);
                QTRY_VERIFY(!m_fixture->window().findChild<QProgressDialog *>("connecting"));
            } else if (operatorDoes == "close") {
                // Destroying the fixture closes the window while the driver thread is still
                // waiting; the busy cursor must be cleared at once all the same.
                m_fixture.reset();
                QCOMPARE(QApplication::overrideCursor(), nullptr);
            }
            if (operatorDoes == "wait") {
                // The action is enabled again only when the attempt's answer has come in, whether
                // from the driver or from the window's own deadline.
                QVERIFY(QTest::qWaitFor([&] { return testConnection()->isEnabled(); }, 60000));
                answeredAfter = waited.elapsed();
                QTest::qWait(100); // the answer's box has been read
            } else if (driverGivesUp) {
                // The driver gives up at the login timeout, unseen: nothing
                // may come of it.
                QVERIFY(server.waitForHangUp(30000));
                // A second more after the hang-up lets any box caused by that late answer appear,
                // so the reader would catch it.
                QTest::qWait(1000);
            } else {
                // Past the window's own deadline: nothing may come of it either.
                QTest::qWait(ConnectionReport::DeadlineMilliseconds + 1000);
                // A zero wait only checks that the driver has not hung up already, confirming that
                // the window's deadline and not the driver ended the attempt.
                QVERIFY2(!server.waitForHangUp(0), "the driver gave up after all");
            }
        },
        {}, 90000);
    if (operatorDoes == "wait") {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, QMessageBox::Warning);
        QVERIFY2(
            shown.first().text.contains("the database server did not answer within 10 seconds."),
            qPrintable(shown.first().text));
        // From the driver, with its words; or from the window's deadline,
        // which no driver outlasts.
        if (driverGivesUp)
            QVERIFY2(
                shown.first().text.contains("timeout expired"), qPrintable(shown.first().text));
        else
            QVERIFY2(answeredAfter >= ConnectionReport::LoginTimeoutSeconds * 1000,
                qPrintable(QString::number(answeredAfter)));
        qInfo("%s answered after %.1f s", qPrintable(dataSource), answeredAfter / 1000.0);
    } else {
        // value(0) gives a default box when the list is empty, so the message can be built in the
        // passing case too.
        QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text)); // nothing late
    }
    if (m_fixture) {
        QVERIFY(testConnection()->isEnabled());
        // No dialog may be left behind, in any of the wait, cancel or driver-gives-up cases.
        QVERIFY(!m_fixture->window().findChild<QProgressDialog *>("connecting"));
    }
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestUserDatabase::suggestsDataSources()
{
    QLineEdit *box = m_fixture->find<QLineEdit>("Text6");
    // Nothing is asked of the system, nor any list made, before the box is used.
    QCOMPARE(box->completer(), nullptr);
    box->setFocus();
    QCompleter *completer = box->completer();
    QVERIFY(completer);
    QTest::keyClicks(box, "zentaro");
    QTRY_VERIFY(completer->popup()->isVisible());
    QStringList offered;
    // The completer's current row is moved through each completion in turn so its text can be
    // read; the list is not taken from the model directly.
    for (int row = 0; row < completer->completionCount(); ++row) {
        completer->setCurrentRow(row);
        offered.append(completer->currentCompletion());
    }
    QVERIFY2(offered.contains("ZentaroUsers"), qPrintable(offered.join(", ")));
    QVERIFY2(offered.contains("ZentaroSilent"), qPrintable(offered.join(", ")));
    // Down and then Return on the popup choose an entry, so the box must then hold one of the
    // offered names.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QVERIFY(offered.contains(box->text()));
    // Still a free-text box.
    box->selectAll();
    QTest::keyClicks(box, "Somewhere Else");
    // Escape closes the list without putting back or completing a suggestion: the typed text
    // stays.
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString("Somewhere Else"));
}

void TestUserDatabase::suggestionsStayOutOfTheWay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("listOpen"); // once typed
    // Rows for whole names, in either case, expect the list to close once the typed text matches a
    // name exactly.
    QTest::newRow("a whole name: the list closes") << "ZentaroUsers" << false;
    QTest::newRow("a whole name in other letters") << "zentarousers" << false;
    QTest::newRow("part of several names: the list stays open") << "Zentaro" << true;
}

void TestUserDatabase::suggestionsStayOutOfTheWay()
{
    // A click meant for the Login User box reaches it, as the operator's
    // mouse does (through the window, where an open list would take it).
    QFETCH(QString, typed);
    QFETCH(bool, listOpen);
    QLineEdit *dataSource = m_fixture->find<QLineEdit>("Text6");
    QLineEdit *loginUser = m_fixture->find<QLineEdit>("Text7");
    dataSource->setFocus();
    // The popup is taken once, before typing, so the visibility checks later look at this same
    // widget.
    QWidget *list = dataSource->completer()->popup();
    QTest::keyClicks(dataSource, typed);
    // The popup opens and closes asynchronously after each key, so its state is read only after
    // this short wait.
    QTest::qWait(100); // the list has been shown, or closed, for the last key
    QCOMPARE(list->isVisible(), listOpen);
    if (listOpen) {
        // The box's rectangle is taken in screen coordinates to match the popup's geometry,
        // because the popup is a top-level window.
        const QRect below(loginUser->mapToGlobal(QPoint(0, 0)), loginUser->size());
        QVERIFY2(!list->geometry().intersects(below), "the list covers the Login User box");
    }
    QWindow *window = m_fixture->window().windowHandle();
    // The click goes to the window handle at the mapped point, so an open popup can take the
    // click, as it would a real mouse.
    QTest::mouseClick(window, Qt::LeftButton, {},
        window->mapFromGlobal(loginUser->mapToGlobal(loginUser->rect().center())));
    QTRY_COMPARE(m_fixture->window().focusWidget(), loginUser);
    // Types into whatever has focus, not into the box itself, so the text lands in Login User only
    // if the click really moved focus there.
    QTest::keyClicks(m_fixture->window().focusWidget(), "acct");
    QCOMPARE(loginUser->text(), QString("acct"));
    // The data source box is unchanged: the click did not accept a suggestion on its way.
    QCOMPARE(dataSource->text(), typed);
    QVERIFY(!list->isVisible());
}

QTEST_MAIN(TestUserDatabase)
#include "tst_userdatabase.moc"
