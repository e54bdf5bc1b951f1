// SPDX-License-Identifier: GPL-3.0-or-later
// The backup of the database file: a sound copy under a new name only, the
// advice for a server, and the reminder kept in the settings.
#include "base/apperror.h"
#include "data/databasebackup.h"
#include "data/settings.h"
#include "tests/testdb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(DatabaseBackup, ACheckedCopyUnderANewNameOnly)
{
    SKIP_ON_SERVER("a file is backed up");
    TestDb db(true);
    QTemporaryDir target;
    const QString copy = target.filePath(QStringLiteral("sicherung.mdb"));
    QList<int> done;
    DatabaseBackup::write(db.path(), copy, [&](int d, int total) {
        done << d;
        EXPECT_LE(d, total);
    });
    ASSERT_FALSE(done.isEmpty());
    auto engine = Engine::create();
    engine->open(copy);
    for (const char *table : {"Adress", "Vorgang1", "Vorgang2", "Artikel"}) {
        const QString sql = QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table));
        auto st = engine->prepare(sql);
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->columnDynamic(0).rawInt(), db.scalar(sql).rawInt()) << table;
    }
    engine->close();
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("sicherung.mdb")})
        << "no temporary file is left";

    // An existing file stays as it was, and so does a folder that is not there.
    QFile::resize(copy, 4096);
    EXPECT_TRUE(failureOf([&] {
                    DatabaseBackup::write(db.path(), copy);
                }).contains(QStringLiteral("besteht bereits")));
    EXPECT_EQ(QFileInfo(copy).size(), 4096);
    EXPECT_FALSE(failureOf([&] {
                     DatabaseBackup::write(db.path(), target.filePath(QStringLiteral("x/y.mdb")));
                 }).isEmpty());
    // A file that is no database gives no copy.
    QFile text(target.filePath(QStringLiteral("text.mdb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("keine Datenbank\n").repeated(400));
    text.close();
    const QString other = target.filePath(QStringLiteral("keine.mdb"));
    EXPECT_TRUE(failureOf([&] {
                    DatabaseBackup::write(text.fileName(), other);
                }).contains(QStringLiteral("kann nicht")));
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(DatabaseBackup, AServerIsBackedUpWithItsOwnTools)
{
    QTemporaryDir target;
    const QString message = failureOf([&] {
        DatabaseBackup::write(QStringLiteral("postgresql://buero@server:5432/tavirel"),
                              target.filePath(QStringLiteral("s.mdb")));
    });
    EXPECT_TRUE(message.contains(QStringLiteral("pg_dump --format=custom"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("'postgresql://buero@server:5432/tavirel'")));
    // Restored for the workstations' login, which must own the tables to use them.
    EXPECT_TRUE(message.contains(QStringLiteral("pg_restore --no-owner --role=buero ")))
        << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("s.mdb"))));
    // A password given is masked in the location and left out of the commands.
    const struct
    {
        const char *location, *shown, *command, *role;
    } cases[] = {
        {"postgresql://buero:geheim1@server/tv", "postgresql://buero:***@server/tv",
         "'postgresql://buero@server/tv'", "--role=buero"},
        {"password=geheim1 host=server dbname=tv user=buero", "password=*** host=server dbname=tv user=buero",
         "'host=server dbname=tv user=buero'", "--role=buero"},
        {"host=server dbname=tv", "host=server dbname=tv", "'host=server dbname=tv'",
         "--role=<Anmeldename der Arbeitsplätze>"},
    };
    for (const auto &c : cases) {
        const QString advice = DatabaseBackup::serverAdvice(QString::fromUtf8(c.location));
        EXPECT_FALSE(advice.contains(QStringLiteral("geheim1"))) << advice.toStdString();
        for (const char *part : {c.shown, c.command, c.role})
            EXPECT_TRUE(advice.contains(QString::fromUtf8(part))) << part << "\n" << advice.toStdString();
    }
}

TEST(DatabaseBackup, TheReminderAfterAWeek)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("tavirel.ini"));
    const QString database = dir.filePath(QStringLiteral("daten/tavirel.mdb"));
    const QDate today(2025, 3, 15);
    EXPECT_TRUE(DatabaseBackup::reminder(ini, database, today)
                    .startsWith(QStringLiteral("Noch keine Datensicherung")));
    DatabaseBackup::remember(ini, database, QDate(2025, 3, 8));
    EXPECT_EQ(DatabaseBackup::last(ini, database), QDate(2025, 3, 8));
    EXPECT_EQ(DatabaseBackup::reminder(ini, database, today), QString()) << "7 days are still fine";
    EXPECT_EQ(DatabaseBackup::reminder(ini, database, today.addDays(1)),
              QStringLiteral("Letzte Datensicherung vor 8 Tagen (08.03.2025) – Datei › Datensicherung …"));
    // The backup of another database does not count for this one, and does
    // not make this one's forgotten.
    const QString other = dir.filePath(QStringLiteral("anders.mdb"));
    EXPECT_FALSE(DatabaseBackup::last(ini, other).isValid());
    DatabaseBackup::remember(ini, other, QDate(2025, 3, 1));
    EXPECT_EQ(DatabaseBackup::last(ini, database), QDate(2025, 3, 8));
    EXPECT_EQ(DatabaseBackup::last(ini, other), QDate(2025, 3, 1));
    DatabaseBackup::remember(ini, database, QDate(2025, 3, 14));
    EXPECT_EQ(DatabaseBackup::last(ini, other), QDate(2025, 3, 1));
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("Datensicherung"), QStringLiteral("Zuletzt")),
              QStringLiteral("2025-03-14"));
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("Datensicherung"), QStringLiteral("Zuletzt2")),
              QStringLiteral("2025-03-01"));
    // The settings choose the days; 0 never reminds.
    IniFile(ini).writeString(QStringLiteral("Datensicherung"), QStringLiteral("Erinnerung"),
                             QStringLiteral("30"));
    EXPECT_EQ(DatabaseBackup::reminder(ini, other, today), QString());
    EXPECT_FALSE(DatabaseBackup::reminder(ini, other, QDate(2025, 4, 1)).isEmpty());
    IniFile(ini).writeString(QStringLiteral("Datensicherung"), QStringLiteral("Erinnerung"),
                             QStringLiteral("0"));
    EXPECT_EQ(DatabaseBackup::reminder(ini, dir.filePath(QStringLiteral("nie.mdb")), today), QString());
}

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

// A drive that takes no more (here: a file size limit of 64 KiB) is named
// with the backup file and the reason, never "not an error", and leaves no
// copy; a copy left hidden by a program that ended in the middle of a
// backup goes with the next backup into that folder.
TEST(DatabaseBackup, AFullDriveIsNamedAndLeftoversGo)
{
    SKIP_ON_SERVER("a file is backed up");
    TestDb db(true);
    QTemporaryDir target;
    const QString copy = target.filePath(QStringLiteral("sicherung.mdb"));
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const QString failure = failureOf([&] { DatabaseBackup::write(db.path(), copy); });
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Die Sicherungsdatei %1 kann nicht geschrieben werden: ")
                                       .arg(QDir::toNativeSeparators(copy))))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("not an error"))) << failure.toStdString();
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Left behind: an old hidden copy and its journal, a copy being written
    // just now, and a hidden file of someone else's.
    const auto file = [&](const char *name, const QByteArray &bytes, int minutesAgo) {
        QFile f(target.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo),
                      QFileDevice::FileModificationTime);
    };
    file(".alt.mdb.a1B2c3", QByteArray("SQLite format 3") + '\0', 60);
    file(".alt.mdb.a1B2c3-journal", "x", 60);
    file(".laufend.mdb.Zz9Yy8", QByteArray("SQLite format 3") + '\0', 1);
    file(".notizen.txt.abcdef", "meins", 60);
    DatabaseBackup::write(db.path(), copy);
    QStringList left = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral(".laufend.mdb.Zz9Yy8"), QStringLiteral(".notizen.txt.abcdef"),
                                 QStringLiteral("sicherung.mdb")}));
}
#endif
