// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the connection: its checks, the fallback to the program folder and
// the messages of a missing file or engine.
#include "data/engine.h"
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/settings.h"
#include "tests/commandrun.h"
#include "tests/dbfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct ProgramFolderScope
{
    explicit ProgramFolderScope(const QString &dir) { ProgramFolder::setDirForTests(dir); }
    ~ProgramFolderScope() { ProgramFolder::setDirForTests(QString()); }
};

TEST(Connection, PropertiesAreChecked)
{
    TVexDaoDatabase db;
    EXPECT_EQ(ERROR_OF(db.Open()),
              QStringLiteral("TVexDaoDatabase.F_Set_Active: Database property is not defined!"));
    db.setDatabase(QStringLiteral("x.mdb"));
    db.DatabaseType.clear();
    EXPECT_EQ(ERROR_OF(db.Open()),
              QStringLiteral("TVexDaoDatabase.F_Set_Active: DatabaseType property is not defined!"));
    TestDb file;
    TVexDaoDatabase open;
    open.setDatabase(file.path());
    open.Open();
    EXPECT_NO_THROW(open.Open()) << "opening an open connection does nothing";
    EXPECT_EQ(
        ERROR_OF(open.setDatabase(QStringLiteral("y.mdb"))),
        QStringLiteral("TVexDaoDatabase.F_Set_Database: Cannot set Database while Database is connected!"));
}

TEST(Connection, MissingFileFallsBackToTheProgramFolder)
{
    SKIP_ON_SERVER("Ersatzpfad einer Datei");
    TestDb file;
    QTemporaryDir programDir;
    ProgramFolderScope scope(programDir.path());
    const QString missing = programDir.path() + QStringLiteral("/daten/tavirel.mdb");
    TVexDaoDatabase db;
    db.setDatabase(missing);
    EXPECT_EQ(ERROR_OF(db.Open()), Engine::missingMessage(missing)) << "the database asked for is named";
    EXPECT_TRUE(Engine::missingMessage(missing).startsWith(
        QStringLiteral("Die Datenbank %1 gibt es nicht.").arg(QDir::toNativeSeparators(missing))));
    EXPECT_FALSE(db.Connected());
    ASSERT_TRUE(QFile::copy(file.path(), programDir.path() + QStringLiteral("/tavirel.mdb")));
    db.Open();
    EXPECT_TRUE(db.Connected());
}

TEST(Connection, MissingEngineIsReported)
{
    TestDb file(false, TestDb::Kind::File);
    TVexDaoDatabase db;
    db.setDatabase(file.path());
    Engine::simulateMissingEngine(true);
    const QString msg = ERROR_OF(db.Open());
    Engine::simulateMissingEngine(false);
    EXPECT_EQ(
        msg, QStringLiteral("Dem Programm fehlt die Anbindung an Datenbankdateien (die Bibliothek SQLite 3); "
                            "bitte das Programm neu installieren"));
}

TEST(Connection, DatasetsNeedAConnectionAndAText)
{
    TVexDaoDatabase db;
    TVexDaoTable t(nullptr, QStringLiteral("x"));
    t.setDatabase(&db);
    t.setTableName(QStringLiteral("Adress"));
    EXPECT_EQ(ERROR_OF(t.Open()), QStringLiteral("TVexDaoTable.OpenDaoRecordset: Database is NOT connected"));
    TestDb file;
    db.setDatabase(file.path());
    db.Open();
    TVexDaoTable empty(nullptr, QStringLiteral("y"));
    empty.setDatabase(&db);
    EXPECT_EQ(
        ERROR_OF(empty.Open()),
        QStringLiteral("TVexDaoTable.OpenDaoRecordset: Missing TableName or QueryDefName, or SQL is empty!"));
    db.Close();
    EXPECT_FALSE(t.Active());
}

TEST(Connection, AliasNamesTheSameConnection)
{
    TestDb file;
    TVexDaoDatabase db;
    db.setAlias(QStringLiteral("Tavirelmdb"));
    db.setDatabase(file.path());
    db.Open();
    TVexDaoTable t;
    t.setDatabaseName(QStringLiteral("tavirelMDB"));
    t.SQL() << QStringLiteral("select * from vtyp");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 9);
}

TEST(Connection, OlderFileWithoutNotesTableGetsIt)
{
    TestDb file;
    file.exec(QStringLiteral("drop table Notizen"));
    TVexDaoDatabase db;
    db.setDatabase(file.path());
    db.Open();
    TVexDaoTable t;
    t.setDatabase(&db);
    t.setTableName(QStringLiteral("Notizen"));
    EXPECT_NO_THROW(t.Open());
}

// Another program's database, or an empty file, chosen by mistake: it stays
// exactly as it was, whatever fails afterwards.
TEST(Connection, ForeignFilesAreLeftByteForByte)
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("kunden.db"));
    {
        auto e = Engine::create();
        e->open(foreign, true);
        e->exec(QStringLiteral(
            "create table kunden (nr integer, name text); insert into kunden values (1, 'x')"));
        // One name alike does not make it this program's file.
        e->exec(QStringLiteral("create table Adress (nr integer)"));
        e->close();
    }
    const QString empty = dir.filePath(QStringLiteral("leer.mdb"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto checksum = [](const QString &path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    for (const QString &path : {foreign, empty}) {
        const QByteArray before = checksum(path);
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        {
            TVexDaoDatabase db;
            db.setDatabase(path);
            db.Open();
            TVexDaoTable t(nullptr, QStringLiteral("Notizen"));
            t.setDatabase(&db);
            t.setTableName(QStringLiteral("Notizen"));
            EXPECT_TRUE(ERROR_OF(t.Open()).contains(QStringLiteral("nicht gefunden"))) << path.toStdString();
            db.Close();
        }
        EXPECT_EQ(checksum(path), before) << path.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore) << "no journal left behind";
    }
}

// No message shows a password, wherever a location holding one is given:
// to every command that names a location, in any form libpq knows (the
// scheme in capitals, a broken host that libpq's own message repeats,
// keyword=value with any keyword first), or in the settings file. A
// keyword=value location is never taken for a file name.
TEST(Connection, APasswordInALocationIsNeverShown)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.mdb"),
                  target = dir.path() + QStringLiteral("/b.mdb"), out = dir.path() + QStringLiteral("/aus");
    Schema::createDatabaseFile(file, false);
    const QStringList locations = {
        QStringLiteral("postgresql://buero:geheim1@host/tv?x=1"),
        QStringLiteral("host=localhost port=1 password=geheim1 dbname=tv"),
        QStringLiteral("postgresql://buero:geheim1@[::1/tv"),
        QStringLiteral("POSTGRESQL://buero:geheim1@localhost:1/tv"),
        QStringLiteral("host=localhost password='geheim1' dbname=tv"),
        QStringLiteral("password=geheim1 host=localhost port=1 dbname=tv user=buero"),
        QStringLiteral("sslmode=disable host=localhost port=1 password=geheim1 dbname=tv"),
        QStringLiteral("application_name=x connect_timeout=2 password=geheim1 dbname=tv"),
    };
    const QString incoming = QStringLiteral(TAVIREL_SOURCE_DIR "/tests/einvoice/incoming/rechnung-cii.xml");
    for (const QString &l : locations) {
        const QStringList db{QStringLiteral("--db"), l};
        // Each spelling through where and one refusal; every command with the
        // first two spellings (a program start each: this keeps the run short).
        const bool allCommands = locations.indexOf(l) < 2;
        // Every command that names its database; where only tells, the
        // others are refused.
        const std::pair<QStringList, bool> commands[] = {
            {QStringList{QStringLiteral("where")} + db, true},
            {QStringList{QStringLiteral("backup"), target} + db, false},
            {QStringList{QStringLiteral("check-db")} + db, false},
            {QStringList{QStringLiteral("init-db")} + db, false},
            {QStringList{QStringLiteral("query"), QStringLiteral("select 1")} + db, false},
            {QStringList{QStringLiteral("copy-db"), QStringLiteral("--from"), l, QStringLiteral("--to"),
                         target},
             false},
            {QStringList{QStringLiteral("copy-db"), QStringLiteral("--from"), file, QStringLiteral("--to"),
                         l},
             false},
            {QStringList{QStringLiteral("dunning-run")} + db, false},
            {QStringList{QStringLiteral("einvoice-import"), incoming} + db, false},
            {QStringList{QStringLiteral("einvoice-export"), QStringLiteral("1"), out} + db, false},
            {QStringList{QStringLiteral("export-list"), out} + db, false},
            {QStringList{QStringLiteral("invoice-contracts"), QStringLiteral("M")} + db, false},
            {QStringList{QStringLiteral("invoice-report"), QStringLiteral("alle"), out} + db, false},
            {QStringList{QStringLiteral("pdf"), QStringLiteral("1"), out} + db, false},
            {QStringList{QStringLiteral("xrechnung"), QStringLiteral("1"), out} + db, false},
            {QStringList{QStringLiteral("person-export"), QStringLiteral("1"), out} + db, false},
            {QStringList{QStringLiteral("anonymize"), QStringLiteral("1")} + db, false},
        };
        for (const auto &[args, tells] : commands) {
            if (!allCommands && args.constFirst() != QLatin1String("where") &&
                args.constFirst() != QLatin1String("check-db"))
                continue;
            const CommandRun r = tavirel(args, dir.path());
            const QString all = r.out + r.err;
            EXPECT_EQ(r.status == 0, tells) << qPrintable(args.join(u' ')) << ": " << qPrintable(all);
            EXPECT_FALSE(all.contains(QStringLiteral("geheim1")))
                << qPrintable(args.join(u' ')) << ": " << qPrintable(all);
            EXPECT_FALSE(all.isEmpty()) << qPrintable(args.join(u' '));
        }
        ProgramFolderScope folder(dir.path());
        IniFile(ProgramFolder::iniPath())
            .writeString(QStringLiteral("DATENBANK"), QStringLiteral("Verbindung"), l);
        TVexDaoDatabase conn;
        conn.setDatabase(ProgramFolder::databasePath());
        const QString msg = ERROR_OF(conn.Open());
        EXPECT_FALSE(msg.isEmpty() || msg.contains(QStringLiteral("geheim1"))) << qPrintable(msg);
    }
    EXPECT_FALSE(QFile::exists(target)) << "no copy was made";
    for (const QString &name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(QStringLiteral("geheim1")))
            << "a file named by a location: " << qPrintable(name);
}

} // namespace

// A file from elsewhere may carry views and triggers of its own: they reach
// none of the functions the program adds to its connection, and no
// statement rewrites the file's own structure.
TEST(Connection, ACraftedSchemaRunsNothingOfTheProgram)
{
    SKIP_ON_SERVER("SQLite's schema");
    TestDb file;
    file.exec(QStringLiteral("create view kunden as select tvlike(NAME1, 'M*') as m from Adress"));
    file.exec(QStringLiteral("insert into Adress (KDNR, NAME1) values (1, 'Müller')"));
    TVexDaoDatabase db;
    db.setDatabase(file.path());
    db.Open();
    TVexDaoTable view(nullptr, QStringLiteral("kunden"));
    view.setDatabase(&db);
    view.SQL() << QStringLiteral("select * from kunden");
    EXPECT_TRUE(ERROR_OF(view.Open()).contains(QStringLiteral("unsafe use of tvlike()")))
        << ERROR_OF(view.Open()).toStdString();
    file.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    EXPECT_ANY_THROW(file.exec(QStringLiteral("update sqlite_master set sql = 'x' where name = 'kunden'")));
}
