// The WhatsApp number editor: what its two fields keep of what is typed, which numbers it
// refuses, how a saved number opens, what it sends; and the prepared support message.
#include "async/blocking_wait.h"
#include "models/contact_number.h"
#include "support/typing.h"
#include "ui/theme.h"
#include "widgets/contact_editor.h"
#include "widgets/whatsapp_contact.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// One recorded call of the save callback. An empty `phone` has two meanings that `skip` tells
// apart: removing the number sends no phone with `skip` false, while putting the question off for
// good sends no phone with `skip` true.
struct Sent {
    std::optional<QString> phone;
    bool skip = false;
};

// An editor whose saves are recorded in `sent` (and fail while `failing`).
struct EditorFixture {
    // The callback from `save()` holds a pointer to this fixture, so the fixture must outlive the
    // editor. Each test declares it before the editor, and locals are destroyed in reverse order.
    QList<Sent> sent;
    bool failing = false;
    ContactEditor::SaveContact save()
    {
        // Because the body contains `co_return`, this is a coroutine: the throw is stored in the
        // returned task and surfaces where the editor awaits it, not at the call itself. `failing`
        // is read on each call, so a test can set it after the callback has been handed over.
        return [this](std::optional<QString> phone, bool skip) -> QCoro::Task<> {
            if (failing)
                throw std::runtime_error("offline");
            // Reached only when the save succeeds, so an empty `sent` means that no save went
            // through.
            sent.append({phone, skip});
            co_return;
        };
    }
};

// An invalid `QVariant()` stands for a profile without a number; the key is still present in the
// map.
QVariantMap profileWith(const QVariant &number)
{
    return {{QStringLiteral("id"), QStringLiteral("user-1")}, {QStringLiteral("whatsapp"), number}};
}

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// `_data` exists. Fixtures and editors are locals, so no state passes from one row to the next.
class TestContactEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldsKeepWhatTheyMayHold_data()
    {
        QTest::addColumn<bool>("dialCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a leading zero") << false << "0912345678"
                                        << "912345678";
        QTest::newRow("several zeros") << false << "00912"
                                       << "912";
        QTest::newRow("spaces and dashes") << false << "91-234 5678"
                                           << "912345678";
        // Two rules apply together: the digits become ASCII ones, giving 0912345678, and then the
        // leading zero goes.
        QTest::newRow("Arabic-Indic digits") << false << "٠٩١٢٣٤٥٦٧٨"
                                             << "912345678";
        QTest::newRow("letters") << false << "9a1b2"
                                 << "912";
        // The dial code field keeps its zeros, unlike the number field, but holds at most four
        // digits after the plus: of 00966 the last 6 is dropped, leaving +0096.
        QTest::newRow("dial code of five digits") << true << "00966"
                                                  << "+0096";
        QTest::newRow("dial code without plus") << true << "249"
                                                << "+249";
        QTest::newRow("dial code Persian digits") << true << "+۹۶۶"
                                                  << "+966";
        // The plus stays even when all the digits are deleted, so the field's text is never quite
        // empty.
        QTest::newRow("dial code emptied") << true << ""
                                           << "+";
    }
    void fieldsKeepWhatTheyMayHold()
    {
        QFETCH(bool, dialCode);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        EditorFixture fixture;
        ContactEditor editor(profileWith(QVariant()), false, fixture.save(), Theme{});
        QLineEdit *field = dialCode ? editor.dialCodeField() : editor.numberField();
        // The dial code field opens already filled with +249, so it is cleared first; otherwise
        // the typed text would be added to that.
        field->selectAll();
        field->del();
        typeText(field, typed);
        QCOMPARE(field->text(), kept);
        // Rewriting a line edit's text can move the cursor. It has to end up behind the last kept
        // character, or the next key would land in the wrong place.
        QCOMPARE(field->cursorPosition(), int(kept.size()));
    }

    void submitRefusesWhatIsNoNumber_data()
    {
        QTest::addColumn<QString>("dialCode");
        QTest::addColumn<QString>("number");
        // An empty refusal marks a row whose number must be accepted and sent.
        QTest::addColumn<QString>("refusal");
        const QString sudan = QStringLiteral("رقم السودان 9 أرقام بعد +249، مثل 912345678");
        const QString other = QStringLiteral("راجع مفتاح الدولة ورقم الهاتف.");
        // The number alone would pass, as the Saudi row shows. The code is what gets refused,
        // since the field turns 00966 into +0096.
        QTest::newRow("00966 typed") << "00966"
                                     << "501234567" << other;
        QTest::newRow("Sudan, 8 digits") << "249"
                                         << "91234567" << sudan;
        // Being refused also shows that the number field does not silently cut the entry to nine
        // digits, which would have made it valid.
        QTest::newRow("Sudan, 10 digits") << "249"
                                          << "9123456789" << sudan;
        QTest::newRow("Sudan, nothing") << "249"
                                        << "" << sudan;
        QTest::newRow("too short") << "966"
                                   << "12" << other;
        // Three digits of code and thirteen of number make 16, one more than the 15 that E.164
        // allows.
        QTest::newRow("too long") << "966"
                                  << "1234567890123" << other;
        QTest::newRow("Sudan, 9 digits") << "249"
                                         << "912345678"
                                         << "";
        QTest::newRow("Saudi") << "966"
                               << "501234567"
                               << "";
    }
    void submitRefusesWhatIsNoNumber()
    {
        QFETCH(QString, dialCode);
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        EditorFixture fixture;
        ContactEditor editor(profileWith(QVariant()), false, fixture.save(), Theme{});
        // Selecting everything lets the typed code replace the preset +249. The number field
        // starts empty and needs no such step.
        editor.dialCodeField()->selectAll();
        typeText(editor.dialCodeField(), dialCode);
        typeText(editor.numberField(), number);
        blockingWait(editor.submit());
        QCOMPARE(editor.errorText(), refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(fixture.sent.size(), 1);
            // The phone is sent as one string, plus sign included: +249 and 912345678 give
            // +249912345678. Comparing with the typed number works because the accepted rows hold
            // only ASCII digits with no leading zero.
            QCOMPARE(fixture.sent.first().phone, editor.dialCodeField()->text() + number);
            QCOMPARE(fixture.sent.first().skip, false);
            QVERIFY(!editor.editing());
            QCOMPARE(editor.savedNumber(), fixture.sent.first().phone);
        } else {
            // The check comes before the save callback, so a refused number never reaches it.
            QVERIFY(fixture.sent.isEmpty());
            // Typing again clears the refusal.
            typeText(editor.numberField(), QStringLiteral("1"));
            QCOMPARE(editor.errorText(), QString());
        }
    }

    void aSavedNumberOpensSplit_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("dialCode");
        QTest::addColumn<QString>("number");
        QTest::newRow("Saudi") << "+966501234567"
                               << "+966"
                               << "501234567";
        QTest::newRow("Sudan") << "+249912345678"
                               << "+249"
                               << "912345678";
        // The split takes three digits after the plus whatever the real length of the country
        // code. Joining +120 and 25550123 again gives the same +12025550123, so nothing is lost.
        QTest::newRow("one-digit code") << "+12025550123"
                                        << "+120"
                                        << "25550123";
        // Text that cannot be split falls back to the same field contents as no number at all, yet
        // it still counts as saved: the editor opens as a card, not in editing mode.
        QTest::newRow("not a number") << "whatever"
                                      << "+249"
                                      << "";
        QTest::newRow("none") << ""
                              << "+249"
                              << "";
    }
    void aSavedNumberOpensSplit()
    {
        QFETCH(QString, saved);
        QFETCH(QString, dialCode);
        QFETCH(QString, number);
        EditorFixture fixture;
        // The empty string of the "none" row is turned into an invalid variant, so that row covers
        // a missing number, not an empty one.
        ContactEditor editor(
            profileWith(saved.isEmpty() ? QVariant() : QVariant(saved)), false, fixture.save(), Theme{});
        QCOMPARE(editor.dialCodeField()->text(), dialCode);
        QCOMPARE(editor.numberField()->text(), number);
        // A card with a saved number shows it; the fields come with the edit button.
        QCOMPARE(editor.editing(), saved.isEmpty());
    }

    void laterWithTheBoxTickedAsksNeverAgain_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    void laterWithTheBoxTickedAsksNeverAgain()
    {
        QFETCH(bool, ticked);
        EditorFixture fixture;
        ContactEditor editor(profileWith(QVariant()), true, fixture.save(), Theme{});
        int closed = 0;
        connect(&editor, &ContactEditor::closeRequested, this, [&closed] { ++closed; });
        // Leaves a valid number in the field, so that the checks below prove `later()` does not
        // send it along.
        typeText(editor.numberField(), QStringLiteral("912345678")); // typed, not submitted
        editor.doNotAskAgain()->setChecked(ticked);
        blockingWait(editor.later());
        QCOMPARE(closed, 1);
        // Both rows close the editor once; only the ticked box causes a save, which carries the
        // skip flag and no phone.
        if (ticked) {
            QCOMPARE(fixture.sent.size(), 1);
            QCOMPARE(fixture.sent.first().phone, std::nullopt);
            QCOMPARE(fixture.sent.first().skip, true);
        } else {
            QVERIFY(fixture.sent.isEmpty());
        }
    }

    void aFailedSaveKeepsTheEditorOpen()
    {
        EditorFixture fixture;
        fixture.failing = true;
        ContactEditor editor(profileWith(QVariant()), true, fixture.save(), Theme{});
        int closed = 0;
        connect(&editor, &ContactEditor::closeRequested, this, [&closed] { ++closed; });
        // With the preset +249 this is a valid number, so `submit()` gets past its own check and
        // the error comes from the failing save.
        typeText(editor.numberField(), QStringLiteral("912345678"));
        // `submit()` handles the exception itself and turns it into the error text; if it escaped,
        // the test would end here.
        blockingWait(editor.submit());
        QCOMPARE(closed, 0);
        QCOMPARE(editor.errorText(), QStringLiteral("تعذر الحفظ. تحقق من الاتصال وأعد المحاولة."));
        // The busy state must be released on the failure path too, or the user could not try
        // again.
        QVERIFY(!editor.busy());
        QVERIFY(editor.submitButton()->isEnabled());
    }

    void theCardRemovesTheNumber()
    {
        EditorFixture fixture;
        ContactEditor editor(profileWith(QStringLiteral("+249912345678")), false, fixture.save(), Theme{});
        QString said;
        connect(&editor, &ContactEditor::saved, this, [&said](const QString &text) { said = text; });
        blockingWait(editor.removeNumber());
        QCOMPARE(fixture.sent.size(), 1);
        // Removal goes through the same callback as saving, with no phone. `skip` stays false, so
        // removing a number does not also stop the question from being asked.
        QCOMPARE(fixture.sent.first().phone, std::nullopt);
        QCOMPARE(fixture.sent.first().skip, false);
        QCOMPARE(said, QStringLiteral("حُذف رقم واتساب"));
        // With no number left there is no card to show, so the editor returns to its empty fields.
        QVERIFY(editor.editing());
        QCOMPARE(editor.numberField()->text(), QString());
    }

    void theSupportMessageGreetsAndSigns()
    {
        // The spaces around the message and the name are there to be trimmed, and the ampersand to
        // be escaped. The path checked below holds the number without its plus.
        const QUrl link = whatsAppMessageUri(QStringLiteral(" عندي سؤال & اقتراح "), QStringLiteral("  سارة  "),
            QStringLiteral("إدارة فارنيلو"), QStringLiteral("+249900000001"));
        QCOMPARE(link.scheme(), QStringLiteral("https"));
        QCOMPARE(link.host(), QStringLiteral("wa.me"));
        QCOMPARE(link.path(), QStringLiteral("/249900000001"));
        const QString text = QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        QCOMPARE(text, QStringLiteral("مرحباً إدارة فارنيلو،\nأنا سارة.\n\nعندي سؤال & اقتراح"));
        // An unescaped ampersand would end the `text` value early and start a second query item.
        QCOMPARE(QUrlQuery(link).queryItems().size(), 1);
    }

    void theMessageFormNeedsBothFields()
    {
        QList<QUrl> opened;
        // Records the link in place of opening it, so the test can count how often the form gets
        // that far.
        WhatsAppMessageForm::OpenLink open = [&opened](QUrl link) -> QCoro::Task<> {
            opened.append(link);
            co_return;
        };
        WhatsAppMessageForm form(QStringLiteral("إدارة فارنيلو"), QStringLiteral("اكتب لنا"),
            QStringLiteral("+249900000001"), open, Theme{});
        // Both fields are empty, and one `send()` must report both errors instead of stopping at
        // the first, without opening a link.
        blockingWait(form.send());
        QCOMPARE(form.nameError(), QStringLiteral("اكتب اسمك أولاً"));
        QCOMPARE(form.messageError(), QStringLiteral("اكتب رسالتك أولاً"));
        QVERIFY(opened.isEmpty());
        form.nameField()->setText(QStringLiteral("سارة"));
        form.messageField()->setPlainText(QStringLiteral("مرحباً"));
        blockingWait(form.send());
        // Exactly one link in total: the refused first attempt added none.
        QCOMPARE(opened.size(), 1);
        QVERIFY(!form.busy());
    }
};

// Widgets need a `QApplication`, which this macro creates before running the slots. The moc file
// is included because the `Q_OBJECT` class is defined in this source file, not in a header.
QTEST_MAIN(TestContactEditor)
#include "test_contact_editor.moc"
