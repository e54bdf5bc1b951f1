// SPDX-License-Identifier: GPL-3.0-or-later
// The backup of the database file: a sound copy under a new name only, the
// advice for a server, and the reminder kept in the settings.
#include "base/apperror.h"
#include "data/databasebackup.h"
#include "data/settings.h"
#include "tests/testdb.h"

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
    // The backup of another database does not count for this one.
    EXPECT_FALSE(DatabaseBackup::last(ini, dir.filePath(QStringLiteral("anders.mdb"))).isValid());
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("Datensicherung"), QStringLiteral("Zuletzt")),
              QStringLiteral("2025-03-08"));
}
