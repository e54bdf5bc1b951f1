// SPDX-License-Identifier: GPL-3.0-or-later
// "Datei › Einstellungen …" and the set-up assistant of a new firm: what is
// typed goes into the files the program reads, hand edits stay, and what is
// typed wrong is named and not written.
#include "app/letterheadpreview.h"
#include "app/tfeinstellungen.h"
#include "app/tfvorlagen.h"

#include "base/textfiles.h"
#include "data/programfolder.h"
#include "data/programvalues.h"
#include "data/samplefirm.h"
#include "data/settings.h"
#include "einvoice/sellerdata.h"
#include "tests/screenshot.h"
#include "tests/windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

class SettingsWindow : public WindowFixture
{
  protected:
    QString ini() const { return db->folder() + QStringLiteral("/tavirel.ini"); }
    QString key(const char *section, const char *name) const
    {
        return IniFile(ini()).readString(QString::fromLatin1(section), QString::fromLatin1(name));
    }
    QStringList lines(const char *file) const
    {
        return TextFiles::loadLines(db->folder() + QLatin1Char('/') + QString::fromLatin1(file));
    }
    static void type(TFEinstellungen &w, const char *section, const char *name, const QString &text)
    {
        QLineEdit *e = w.edit(QString::fromLatin1(section), QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << section << "/" << name;
        e->setText(text);
    }
    // A firm as a new user types it.
    static void typeFirm(TFEinstellungen &w)
    {
        type(w, "ERechnung", "Firma", QStringLiteral("Elektro Brandt"));
        type(w, "ERechnung", "Strasse", QStringLiteral("Wilhelmshöher Allee 145"));
        type(w, "ERechnung", "PLZ", QStringLiteral("34121"));
        type(w, "ERechnung", "Ort", QStringLiteral("Kassel"));
        type(w, "ERechnung", "Telefon", QStringLiteral("0561 123456"));
        type(w, "ERechnung", "EMail", QStringLiteral("info@elektro-brandt.de"));
        type(w, "ERechnung", "Steuernummer", QStringLiteral("026 241 47118"));
        type(w, "ERechnung", "IBAN", QStringLiteral("DE02 1203 0000 0000 2020 51"));
        type(w, "ERechnung", "BIC", QStringLiteral("BYLADEM1001"));
        type(w, "ERechnung", "Bank", QStringLiteral("DKB"));
    }
    void TearDown() override
    {
        ProgramValues::instance().UstId.clear();
        ProgramValues::instance().Steuer = Tax::Settings();
        WindowFixture::TearDown();
    }
};

} // namespace

TEST_F(SettingsWindow, WhatIsTypedGoesIntoTheFilesAndHandEditsStay)
{
    TextFiles::saveLines(ini(), {QStringLiteral("; von Hand"), QStringLiteral("[ERechnung]"),
                                 QStringLiteral("Firma=Alt"), QStringLiteral("Eigenes=bleibt"),
                                 QStringLiteral("[Mahnwesen]"), QStringLiteral("Abstand=21"),
                                 QStringLiteral("Zinsen=ja")});
    TextFiles::saveLines(db->folder() + QStringLiteral("/Fuss2.txt"), {QStringLiteral("von Hand")});
    TFEinstellungen w;
    ASSERT_NE(w.Seiten, nullptr);
    EXPECT_EQ(w.Seiten->count(), 7);
    EXPECT_EQ(w.edit(QStringLiteral("ERechnung"), QStringLiteral("Firma"))->text(), QStringLiteral("Alt"));
    EXPECT_EQ(w.edit(QStringLiteral("Mahnwesen"), QStringLiteral("Abstand"))->text(), QStringLiteral("21"));
    EXPECT_EQ(w.text(QStringLiteral("Fuss2.txt"))->toPlainText(), QStringLiteral("von Hand"));
    EXPECT_TRUE(w.cbZinsen->isChecked()) << "a yes as the dunning run reads it";

    typeFirm(w);
    type(w, "ERechnung", "UStIdNr", QStringLiteral("DE284716398"));
    type(w, "Vorgaenge", "Zahlungsziel", QStringLiteral("14"));
    type(w, "Nummernkreise", "R", QStringLiteral("2026001"));
    w.cbSteuerfall->setCurrentIndex(1);
    w.text(QStringLiteral("Fuss1.txt"))->setPlainText(QStringLiteral("Elektro Brandt\nKassel"));
    ASSERT_TRUE(w.save());
    EXPECT_TRUE(messages().isEmpty()) << messages().toStdString();

    EXPECT_EQ(key("ERechnung", "Firma"), QStringLiteral("Elektro Brandt"));
    EXPECT_EQ(key("ERechnung", "IBAN"), QStringLiteral("DE02 1203 0000 0000 2020 51"));
    EXPECT_EQ(key("UST", "ID"), QStringLiteral("DE284716398")) << "the print's number: the VAT id";
    EXPECT_EQ(key("Vorgaenge", "Zahlungsziel"), QStringLiteral("14"));
    EXPECT_EQ(key("Nummernkreise", "R"), QStringLiteral("2026001"));
    EXPECT_EQ(key("Steuer", "Kleinunternehmer"), QStringLiteral("1"));
    EXPECT_EQ(ProgramValues::instance().UstId, QStringLiteral("DE284716398")) << "in force at once";
    EXPECT_TRUE(ProgramValues::instance().Steuer.smallBusiness);
    const QStringList written = lines("tavirel.ini");
    EXPECT_EQ(written.first(), QStringLiteral("; von Hand"));
    EXPECT_TRUE(written.contains(QStringLiteral("Eigenes=bleibt")));
    EXPECT_TRUE(written.contains(QStringLiteral("Abstand=21")));
    EXPECT_TRUE(written.contains(QStringLiteral("Zinsen=ja")));
    EXPECT_EQ(lines("Fuss1.txt"), (QStringList{QStringLiteral("Elektro Brandt"), QStringLiteral("Kassel")}));
    EXPECT_EQ(lines("Fuss2.txt"), QStringList{QStringLiteral("von Hand")});
    EXPECT_FALSE(QFile::exists(db->folder() + QStringLiteral("/Fuss3.txt")))
        << "an untouched file is not made";
    EXPECT_EQ(SellerData::read(ini()).missingOnInvoice(), QStringList());
}

TEST_F(SettingsWindow, WhatIsTypedWrongIsNamedAndNothingIsWritten)
{
    struct Case
    {
        const char *section, *key, *text, *message;
    };
    const Case cases[] = {
        {"ERechnung", "IBAN", "DE02 1203 0000 0000 2020 52",
         "Die IBAN \"DE02 1203 0000 0000 2020 52\" ist ungültig"},
        {"ERechnung", "UStIdNr", "DE284716393", "DE284716393"},
        {"ERechnung", "UStIdNr", "ATU12345678", "passt nicht zum Land \"DE\""},
        {"ERechnung", "Steuernummer", "12/345", "10 bis 13 Ziffern"},
        {"ERechnung", "GlaeubigerID", "DE99ZZZ09999999999", "Gläubiger-Identifikationsnummer"},
        {"ERechnung", "Land", "Deutschland", "kein Ländercode"},
        {"ERechnung", "EMail", "info(at)brandt.de", "keine E-Mail-Adresse"},
        {"Vorgaenge", "Zahlungsziel", "-3", "keine ganze Zahl von 0 bis 999"},
        {"Mahnwesen", "Gebuehr2", "fünf", "kein Betrag in Euro"},
        {"Mahnwesen", "Basiszins", "2026-13-01:1,2", "Basiszinssatz"},
        {"DATENBANK", "Verbindung", "postgresql://buero:geheim@server/tavirel", "enthält ein Kennwort"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QFile::remove(ini());
        dialogs->clear();
        TFEinstellungen w;
        w.show();
        QApplication::setActiveWindow(&w);
        QLineEdit *e = w.edit(QString::fromLatin1(c.section), QString::fromLatin1(c.key));
        for (int i = 0; i < w.Seiten->count(); ++i)
            if (w.Seiten->widget(i)->isAncestorOf(e)) w.Seiten->setCurrentIndex(i);
        e->setFocus();
        e->selectAll();
        e->insert(QString::fromUtf8(c.text)); // as typed
        w.Seiten->setFocus();                 // the user leaves the field: the problem is shown at once
        EXPECT_TRUE(w.lPruefung->isVisible());
        EXPECT_TRUE(w.lPruefung->text().contains(QString::fromUtf8(c.message)))
            << w.lPruefung->text().toStdString();
        w.Seiten->setCurrentIndex(w.Seiten->count() - 1 - w.Seiten->currentIndex());
        dialogs->answerMessage(Dialogs::Ok);
        EXPECT_FALSE(w.save());
        EXPECT_TRUE(lastMessage().contains(QString::fromUtf8(c.message))) << lastMessage().toStdString();
        EXPECT_FALSE(QFile::exists(ini()));
        EXPECT_EQ(w.Seiten->currentWidget()->isAncestorOf(e), true) << "the page with the field is shown";
    }
    // The sample firm's own values pass every check.
    QFile::remove(ini());
    SampleFirm::write(db->folder());
    dialogs->clear();
    TFEinstellungen w;
    EXPECT_TRUE(w.save()) << messages().toStdString();
}

// A logo chosen in the window is copied into the program folder on OK; a
// file that is no picture is refused and the logo stays as it was.
TEST_F(SettingsWindow, ALogoIsChosenAndCopiedBesideTheSettings)
{
    QTemporaryDir elsewhere;
    QImage png(60, 30, QImage::Format_RGB32);
    png.fill(Qt::darkGreen);
    const QString picture = elsewhere.filePath(QStringLiteral("Firmenlogo.PNG"));
    ASSERT_TRUE(png.save(picture, "PNG"));
    const QString text = elsewhere.filePath(QStringLiteral("notiz.png"));
    TextFiles::saveLines(text, {QStringLiteral("kein Bild")});
    TFEinstellungen w;
    dialogs->answerOpenFile(text).answerMessage(Dialogs::Ok);
    w.btLogo->click();
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("ist kein lesbares Bild")))
        << lastMessage().toStdString();
    EXPECT_EQ(w.eLogo->text(), QString());
    dialogs->answerOpenFile(picture);
    w.btLogo->click();
    EXPECT_EQ(w.eLogo->text(), QStringLiteral("logo.png"));
    EXPECT_FALSE(w.Vorschau->texts().logo.isNull()) << "the preview shows it";
    w.sLogoBreite->setValue(30);
    ASSERT_TRUE(w.save());
    EXPECT_EQ(QImage(db->folder() + QStringLiteral("/logo.png")).size(), QSize(60, 30));
    EXPECT_EQ(key("Druck", "Logo"), QStringLiteral("logo.png"));
    EXPECT_EQ(key("Druck", "LogoBreite"), QStringLiteral("30"));
    EXPECT_TRUE(dialogs->allAnswered());
}

// The assistant of a new firm: firm, bank, letterhead made from them, then
// the documents; "Fertig" writes it all, "Später einrichten" nothing.
TEST_F(SettingsWindow, TheAssistantMakesTheLetterheadFromTheFirmsData)
{
    {
        TFEinstellungen later(TFEinstellungen::Mode::Assistant);
        typeFirm(later);
        later.btAbbrechen->click();
        EXPECT_FALSE(QFile::exists(ini()));
    }
    TFEinstellungen w(TFEinstellungen::Mode::Assistant);
    w.show();
    ASSERT_NE(w.Schritte, nullptr);
    EXPECT_EQ(w.Seiten, nullptr);
    EXPECT_EQ(w.Schritt->text(), QStringLiteral("Schritt 1 von 4: Ihre Firma"));
    EXPECT_FALSE(w.btOk->isVisible());
    typeFirm(w);
    w.btWeiter->click();
    EXPECT_EQ(w.Schritt->text(), QStringLiteral("Schritt 2 von 4: Ihre Bankverbindung"));
    w.btWeiter->click();
    EXPECT_EQ(w.Schritt->text(), QStringLiteral("Schritt 3 von 4: Ihr Briefkopf"));
    EXPECT_EQ(w.eName->text(), QStringLiteral("Elektro Brandt"));
    EXPECT_EQ(w.eAbsender->text(), QStringLiteral("Elektro Brandt · Wilhelmshöher Allee 145 · 34121 Kassel"));
    EXPECT_EQ(w.text(QStringLiteral("Fuss3.txt"))->toPlainText(),
              QStringLiteral("DKB\nIBAN:\nDE02 1203 0000 0000 2020 51\nBIC: BYLADEM1001"));
    EXPECT_EQ(w.Vorschau->texts().footer[3], QStringLiteral("Steuernummer 026 241 47118"));
    w.btWeiter->click();
    EXPECT_EQ(w.Schritt->text(), QStringLiteral("Schritt 4 von 4: Ihre Vorgänge"));
    EXPECT_TRUE(w.btOk->isVisible());
    EXPECT_FALSE(w.btWeiter->isVisible());
    w.btOk->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(lines("vorgang.txt").first(), QStringLiteral("Elektro Brandt"));
    EXPECT_EQ(lines("vorgang.txt").size(), 9);
    EXPECT_EQ(lines("vorgang1.txt"),
              (QStringList{QStringLiteral("Wilhelmshöher Allee 145"), QStringLiteral("34121 Kassel"),
                           QStringLiteral("Tel. 0561 123456"), QStringLiteral("info@elektro-brandt.de")}));
    EXPECT_EQ(SellerData::read(ini()).invoiceWarning(), QString());
    EXPECT_FALSE(SampleFirm::isInUse(db->folder()));
}

// The README pictures: the letterhead page of the settings with the sample
// firm, and the assistant's first step as a new firm fills it in; both at
// 1280 x 800, and at 1920 x 1080 to look at.
TEST_F(SettingsWindow, ScreenshotsOfTheSettingsAndTheAssistant)
{
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    const struct
    {
        QSize size;
        QString folder;
        const char *suffix;
    } sizes[] = {{QSize(1280, 800), ReadmePictures(), ""}, {QSize(1920, 1080), MorePictures(), "-1920"}};
    for (const auto &s : sizes) {
        TFEinstellungen assistant(TFEinstellungen::Mode::Assistant);
        typeFirm(assistant);
        SampleFirm::write(db->folder());
        TFEinstellungen window;
        window.Seiten->setCurrentIndex(2);
        QFile::remove(ini());
        for (QDialog *w : {static_cast<QDialog *>(&window), static_cast<QDialog *>(&assistant)}) {
            w->resize(s.size);
            w->show();
            EXPECT_GE(s.size.width(), w->minimumSizeHint().width());
            EXPECT_GE(s.size.height(), w->minimumSizeHint().height());
            QApplication::processEvents();
            const QImage image = w->grab().toImage();
            EXPECT_EQ(image.size(), s.size);
            ExpectNotBlank(image);
            SavePng(image, s.folder,
                    QStringLiteral("%1%2.png")
                        .arg(w == &window ? QStringLiteral("einstellungen") : QStringLiteral("einrichtung"),
                             QString::fromLatin1(s.suffix)));
        }
    }
    // Every page of the settings, to look at.
    if (!MorePictures().isEmpty()) {
        SampleFirm::write(db->folder());
        TFEinstellungen window;
        window.resize(1280, 800);
        window.show();
        for (int i = 0; i < window.Seiten->count(); ++i) {
            window.Seiten->setCurrentIndex(i);
            QApplication::processEvents();
            SavePng(window.grab().toImage(), MorePictures(),
                    QStringLiteral("einstellungen-seite%1.png").arg(i + 1));
        }
    }
    QApplication::setFont(QFont());
}

// "Vorlagen zurücksetzen …" lists the templates that differ from the shipped
// ones (never tavirel.ini) and puts back the ticked ones, keeping the user's.
TEST_F(SettingsWindow, ChangedTemplatesArePutBackOnRequest)
{
    SampleFirm::write(db->folder()); // letterhead and settings differ from the templates
    TextFiles::saveLines(db->folder() + QStringLiteral("/mahnung1.txt"), {QStringLiteral("eigener Text")});
    TFVorlagen w;
    QStringList listed;
    for (int i = 0; i < w.lDateien->count(); ++i)
        listed << w.lDateien->item(i)->text();
    EXPECT_TRUE(listed.contains(QStringLiteral("mahnung1.txt")));
    EXPECT_TRUE(listed.contains(QStringLiteral("Fuss1.txt")));
    EXPECT_TRUE(listed.contains(QStringLiteral("einheit.txt"))) << "a missing one is listed too";
    EXPECT_FALSE(listed.contains(QStringLiteral("tavirel.ini")));
    w.lDateien->item(int(listed.indexOf(QStringLiteral("mahnung1.txt"))))->setCheckState(Qt::Checked);
    w.lDateien->item(int(listed.indexOf(QStringLiteral("einheit.txt"))))->setCheckState(Qt::Checked);
    ASSERT_TRUE(w.zuruecksetzen());
    QFile shipped(QStringLiteral(":/vorlagen/mahnung1.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QFile now(db->folder() + QStringLiteral("/mahnung1.txt"));
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), shipped.readAll());
    EXPECT_EQ(lines("mahnung1.txt.alt"), QStringList{QStringLiteral("eigener Text")});
    EXPECT_TRUE(QFile::exists(db->folder() + QStringLiteral("/einheit.txt")));
    EXPECT_EQ(SampleFirm::isInUse(db->folder()), true) << "the rest stays as it was";
    const QStringList still = ProgramFolder::changedTemplates();
    EXPECT_FALSE(still.contains(QStringLiteral("mahnung1.txt")));
    EXPECT_TRUE(still.contains(QStringLiteral("Fuss1.txt")));
}
