/*
 * Tests the sheet that edits a store's printed details, and the function that cuts a stored place
 * down to one word. Most tests seed the fixture's state, show the sheet through open(), drive its
 * fields and buttons by object name or label, then compare the stored state. The sheet's result
 * arrives through a coroutine that writes m_saved when the dialog ends, so the tests poll that
 * member while the event loop runs. Seeding has to come before open().
 */
#include "async/blocking_wait.h"
#include "data/sqlite_connection.h"
#include "models/store_site_word.h"
#include "screens/store_print_settings.h"
#include "support/dialogs.h"
#include "support/window_fixture.h"
#include "widgets/store_print_settings_sheet.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Carries the awaited result out to the caller's optional. The task starts at the call and runs up
// to the first suspension, so the sheet can show before this returns. Both references are used or
// held across the wait, so what they refer to must outlive the sheet.
QCoro::Task<> openRecording(const ScreenContext &context, QWidget *parent, std::optional<bool> &saved)
{
    auto opening = openStorePrintSettings(context, parent);
    saved = co_await std::move(opening);
}

// Encodes a small image in memory as a real PNG, for tests that begin with a logo already stored.
QByteArray pngLogo()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestStorePrintSettings : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;
    // Empty while the sheet is open, true after a save and false after a cancel.
    std::optional<bool> m_saved;

    // Opens the sheet over a fresh window; null when it did not show.
    StorePrintSettingsSheet *open()
    {
        ScreenWindow &window = m_fixture.openWindow({900, 700});
        m_saved.reset();
        // The returned task is dropped on purpose: the coroutine goes on by itself and fills
        // m_saved later. Waiting for it here would block, since the sheet ends only when a test
        // presses something.
        openRecording(window.context(), &window, m_saved);
        return qobject_cast<StorePrintSettingsSheet *>(openDialog());
    }

    static QLineEdit *field(QDialog *sheet, const char *name)
    {
        return sheet->findChild<QLineEdit *>(QLatin1String(name));
    }
    static QString error(QDialog *sheet) { return sheet->findChild<QLabel *>(QStringLiteral("error"))->text(); }

    // Writes a file of exactly the given length, filled with the letter x despite its .png name,
    // so the size alone separates the two rows of the limit test. The file closes on return,
    // before the sheet reads it. An empty path means it could not be created.
    QString fileOf(qsizetype bytes)
    {
        const QString path = m_fixture.folder().filePath(QStringLiteral("logo_%1.png").arg(bytes));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray(bytes, 'x'));
        return path;
    }

    // Hides or restores a table to make database writes fail on demand. The names go into the SQL
    // text because SQLite cannot bind identifiers as parameters. The call blocks until the rename
    // is done, so the next click meets the changed schema.
    void renameSettings(const char *from, const char *to)
    {
        blockingWait(m_fixture.db().run([=](SqliteConnection &db) {
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QLatin1String(from), QLatin1String(to)));
        }));
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no logo or text carries over from one
    // to the next.
    void init() { m_fixture.reset(); }
    void cleanup()
    {
        // A failed check leaves its test early with the sheet still open, so the sheet is deleted
        // here before the fixture is torn down.
        if (QDialog *dialog = visibleDialog())
            delete dialog;
        m_fixture.cleanup();
    }

    void siteWords_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("word");
        QTest::newRow("one word") << "الخرطوم"
                                  << "الخرطوم";
        QTest::newRow("two words after a dash") << "حي النصر - أم درمان"
                                                << "درمان";
        // Two different dashes side by side and trailing spaces must not produce an empty last
        // piece: the result is still the final word.
        QTest::newRow("en and em dashes, runs") << "السوق –— بحري  "
                                                << "بحري";
        // With nothing after the dash the result is empty; it does not fall back to the word
        // before the dash.
        QTest::newRow("dash at the end") << "أم درمان -"
                                         << "";
        QTest::newRow("only spaces") << "   "
                                     << "";
    }
    void siteWords()
    {
        QFETCH(QString, country);
        QFETCH(QString, word);
        QCOMPARE(singleStoreSiteWord(country), word);
    }

    // The stored place is offered as its one word and saved as that word; a space cannot be typed;
    // the stored logo stays when it was not touched; the save is announced.
    void savesTheSiteWordAndKeepsTheLogo()
    {
        const QByteArray logo = pngLogo();
        blockingWait(m_fixture.state().saveStorePrintProfile(
            QStringLiteral("حي النصر - أم درمان"), QStringLiteral("دكان سعيد"), logo, QStringLiteral("0912"), true));
        StorePrintSettingsSheet *sheet = open();
        QVERIFY(sheet);
        // The seeded place has several words and a dash, but the field offers only the last word.
        QCOMPARE(field(sheet, "country")->text(), QStringLiteral("درمان"));
        QCOMPARE(field(sheet, "description")->text(), QStringLiteral("دكان سعيد"));
        QCOMPARE(field(sheet, "phone")->text(), QStringLiteral("0912"));
        QVERIFY(!sheet->findChild<QToolButton *>(QStringLiteral("removeLogo"))->isHidden());

        QLineEdit *country = field(sheet, "country");
        country->setFocus();
        // Moves the cursor to the end without selecting, so the typed keys are appended instead of
        // replacing the text.
        country->end(false);
        QTest::keyClick(country, Qt::Key_Space);
        QTest::keyClicks(country, "x y");
        // Both the lone space and the one inside "x y" are dropped, while the letters around them
        // get through.
        QCOMPARE(country->text(), QStringLiteral("درمانxy"));
        country->setText(QStringLiteral("درمان"));
        QLineEdit *description = field(sheet, "description");
        description->setFocus();
        description->setText(QStringLiteral("دكان سعيد، مواد غذائية"));
        // Return in a text field submits the sheet, so this path saves without touching the save
        // button.
        QTest::keyClick(sheet->findChild<QLineEdit *>(QStringLiteral("country")), Qt::Key_Return);
        QTRY_COMPARE(m_saved, std::optional<bool>(true));
        QCOMPARE(m_fixture.state().storeCountry(), QStringLiteral("درمان"));
        QCOMPARE(m_fixture.state().storeDescription(), QStringLiteral("دكان سعيد، مواد غذائية"));
        // Compares the bytes, so decoding and encoding the untouched logo again would fail here if
        // it changed them.
        QCOMPARE(m_fixture.state().storeLogo(), std::optional<QByteArray>(logo));
        QCOMPARE(m_fixture.messages().text(), QStringLiteral("حُفظت بيانات الطباعة."));
    }

    void logoSizeLimit_data()
    {
        QTest::addColumn<qsizetype>("bytes");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 1024 * 1024 = 1048576 bytes pass, and 1048577 are refused.
        QTest::newRow("exactly one mebibyte") << qsizetype(1048576) << true;
        QTest::newRow("one byte more") << qsizetype(1048577) << false;
    }
    void logoSizeLimit()
    {
        QFETCH(qsizetype, bytes);
        QFETCH(bool, accepted);
        StorePrintSettingsSheet *sheet = open();
        QVERIFY(sheet);
        auto *remove = sheet->findChild<QToolButton *>(QStringLiteral("removeLogo"));
        QVERIFY(remove->isHidden());

        // Cancelling the picker does nothing.
        button(sheet, QStringLiteral("رفع شعار"))->click();
        // No answer has been set yet, so the picker returns as if cancelled, but the request and
        // its title are still recorded.
        QCOMPARE(m_fixture.files().titles, QStringList{QStringLiteral("اختر شعار متجرك")});
        for (const char *extension : {"*.png", "*.jpg", "*.jpeg"})
            QVERIFY(m_fixture.files().filters.first().join(' ').contains(QLatin1String(extension)));
        QVERIFY(remove->isHidden());

        m_fixture.files().answers = {fileOf(bytes)};
        button(sheet, QStringLiteral("رفع شعار"))->click();
        QCOMPARE(error(sheet), accepted ? QString() : QStringLiteral("حجم الشعار يجب ألا يتجاوز 1 ميغابايت."));
        // The remove button shows only while the sheet holds a logo, so its visibility tells
        // whether the file was taken.
        QCOMPARE(remove->isHidden(), !accepted);
        // A refused file does not block saving: the save succeeds in both rows, and the refused
        // one leaves no logo stored.
        button(sheet, QStringLiteral("حفظ"))->click();
        QTRY_COMPARE(m_saved, std::optional<bool>(true));
        QCOMPARE(m_fixture.state().storeLogo().has_value(), accepted);
        if (accepted)
            QCOMPARE(m_fixture.state().storeLogo()->size(), bytes);
    }

    void anUnreadableLogoSaysWhy()
    {
        StorePrintSettingsSheet *sheet = open();
        QVERIFY(sheet);
        // This path is never written, so reading it fails. Only the start of the message is
        // compared, as the reason follows it.
        m_fixture.files().answers = {m_fixture.folder().filePath(QStringLiteral("missing.png"))};
        button(sheet, QStringLiteral("رفع شعار"))->click();
        QVERIFY(error(sheet).startsWith(QStringLiteral("تعذر تحميل الشعار: ")));
        QVERIFY(sheet->findChild<QToolButton *>(QStringLiteral("removeLogo"))->isHidden());
    }

    void removingTheLogoStoresNone()
    {
        blockingWait(m_fixture.state().saveStorePrintProfile({}, {}, pngLogo(), {}, true));
        StorePrintSettingsSheet *sheet = open();
        QVERIFY(sheet);
        auto *remove = sheet->findChild<QToolButton *>(QStringLiteral("removeLogo"));
        remove->click();
        QVERIFY(remove->isHidden());
        button(sheet, QStringLiteral("حفظ"))->click();
        QTRY_COMPARE(m_saved, std::optional<bool>(true));
        QVERIFY(!m_fixture.state().storeLogo());
        QCOMPARE(m_fixture.state().settings().value(QStringLiteral("store_logo_base64")), QString());
    }

    void cancellingChangesNothing()
    {
        blockingWait(m_fixture.state().saveStorePrintProfile(
            QStringLiteral("بحري"), QStringLiteral("دكان"), std::nullopt, QStringLiteral("1"), false));
        StorePrintSettingsSheet *sheet = open();
        QVERIFY(sheet);
        field(sheet, "description")->setText(QStringLiteral("غير ذلك"));
        button(sheet, QStringLiteral("إلغاء"))->click();
        // False, not empty: the coroutine has finished and reports that nothing was saved.
        QTRY_COMPARE(m_saved, std::optional<bool>(false));
        QCOMPARE(m_fixture.state().storeDescription(), QStringLiteral("دكان"));
        QVERIFY(m_fixture.messages().text().isEmpty());
    }

    // A failed save keeps the sheet open with the reason; the next save goes through.
    void aFailedSaveKeepsTheSheet()
    {
        StorePrintSettingsSheet *sheet = open();
        QVERIFY(sheet);
        field(sheet, "description")->setText(QStringLiteral("دكان"));
        // Renamed only after the sheet is open, so opening works and the save is the step that
        // fails.
        renameSettings("app_settings", "hidden_settings");
        button(sheet, QStringLiteral("حفظ"))->click();
        // A failed save does not end the dialog, so m_saved would never change; the end of saving
        // is what can be waited for.
        QTRY_VERIFY(!sheet->saving());
        QVERIFY(error(sheet).startsWith(QStringLiteral("تعذر حفظ بيانات المتجر: ")));
        QVERIFY(sheet->isVisible());
        QVERIFY(!m_saved);
        QVERIFY(m_fixture.state().storeDescription().isEmpty()); // nothing half-stored or shown as stored
        QVERIFY(button(sheet, QStringLiteral("حفظ"))->isEnabled());

        renameSettings("hidden_settings", "app_settings");
        // The description is not typed again, so this save also proves that the sheet kept the
        // input through the failure.
        button(sheet, QStringLiteral("حفظ"))->click();
        QTRY_COMPARE(m_saved, std::optional<bool>(true));
        QCOMPARE(m_fixture.state().settings().value(QStringLiteral("store_description")), QStringLiteral("دكان"));
    }
};

QTEST_MAIN(TestStorePrintSettings)
#include "test_store_print_settings.moc"
