/*
 * Checks how search text is folded before it is compared, for Arabic spelling variants, vowel
 * marks, digits, spaces and Latin case. Each table row gives a stored text, a typed text and
 * whether the typed one must be found in the stored one. The typed side is folded first and then
 * handed to matchesFolded together with the stored text as it was written. A separate case folds
 * two texts into one buffer and compares the result exactly.
 */
#include "models/search_text.h"

#include <QTest>

using namespace varnelo;

// What a trader types finds what was written, however either was spelled.
class TestSearchText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedTextFindsStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("hamza above, alef maqsura") << "أم سلمى"
                                                   << "ام سلمى" << true;
        QTest::newRow("typed with hamza, stored without") << "احمد"
                                                          << "أحمد" << true;
        QTest::newRow("hamza below") << "إبراهيم"
                                     << "ابراهيم" << true;
        QTest::newRow("madda") << "آمنة"
                               << "امنة" << true;
        QTest::newRow("alef wasla") << "ٱلحسن"
                                    << "الحسن" << true;
        // The alef and U+0654 are two code points here, so a fold that maps only precomposed
        // letters would leave the mark in and miss.
        QTest::newRow("hamza as a combining mark") << QString::fromUtf16(u"ا\u0654حمد") << "احمد" << true;
        QTest::newRow("taa marbuta typed as haa") << "فاطمة"
                                                  << "فاطمه" << true;
        QTest::newRow("haa typed as taa marbuta") << "طه"
                                                  << "طة" << true;
        QTest::newRow("yaa typed as alef maqsura") << "علي"
                                                   << "على" << true;
        QTest::newRow("tashkeel") << "مُحَمَّد"
                                  << "محمد" << true;
        QTest::newRow("tashkeel typed") << "محمد"
                                        << "مُحَمَّد" << true;
        QTest::newRow("tanween and sukun") << "شكراً جزيلاً"
                                           << "شكرا جزيلا" << true;
        QTest::newRow("tatweel") << "محـــمد"
                                 << "محمد" << true;
        QTest::newRow("superscript alef") << QString::fromUtf16(u"هٰذا") << "هذا" << true;
        // The typed word covers only the start of the stored text, so matching a part has to be
        // enough.
        QTest::newRow("Latin case") << "Rice bag"
                                    << "RICE" << true;
        QTest::newRow("Arabic-Indic digits") << "0912 555"
                                             << "٠٩١٢" << true;
        QTest::newRow("Persian digits") << "0912"
                                        << "۰۹۱۲" << true;
        QTest::newRow("runs of spaces") << "أم  سلمى"
                                        << "ام سلمى" << true;
        QTest::newRow("a space typed at the end") << "أم سلمى"
                                                  << "ام " << true;
        QTest::newRow("a different name") << "سلمى"
                                          << "سلمان" << false;
        QTest::newRow("a letter more") << "حسن"
                                       << "حسين" << false;
        // Hamza is dropped from alef but kept on waw, so these two stay different words.
        QTest::newRow("waw with hamza stays itself") << "مؤمن"
                                                     << "مومن" << false;
        // Read as an SQL LIKE pattern, R% would match Rice; as plain characters it needs a percent
        // sign in the stored text.
        QTest::newRow("a wildcard is a character") << "Rice"
                                                   << "R%" << false;
    }
    void typedTextFindsStoredText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        QCOMPARE(matchesFolded(stored, foldedForSearch(typed)), found);
    }

    // The fold reuses the buffer it is given without leaving anything of a longer text behind.
    void aReusedBufferHoldsOnlyTheLastText()
    {
        QString buffer;
        foldForSearchInto(u"مشتريات الشهر الماضي", buffer);
        // Twenty characters came before and two follow, so a buffer that was not shortened would
        // fail the comparison.
        foldForSearchInto(u"أم", buffer);
        QCOMPARE(buffer, QStringLiteral("ام"));
    }
};

QTEST_GUILESS_MAIN(TestSearchText)
#include "test_search_text.moc"
