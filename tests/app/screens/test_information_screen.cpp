/*
 * Checks the information pages in two ways: as screens in a small window with its own navigator,
 * and as plain text without a window. In the first, a page is opened through its route over a home
 * widget, its link is followed, the theme is switched to dark and the page is left again, and
 * these steps build on each other in that order. In the second, the page texts are searched for
 * phrases that must not occur.
 */
#include "screens/information_screen.h"
#include "support/screen_context.h"
#include "support/state_fixture.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace varnelo;
using namespace varnelo::test;

class TestInformationScreen : public QObject {
    Q_OBJECT

    StateFixture m_fixture;

private Q_SLOTS:
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.drain(); }

    // Each page is pushed through its route, shows its title and a link that opens through the
    // program's launcher, and leaves by its back button, Esc or Alt+Left.
    void pagesOpenAndGoBack_data()
    {
        // The page travels as an int and is cast back to the enumeration in the test, so the
        // enumeration itself need not be usable as test data.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("back"); // button, escape or alt+left
        QTest::newRow("terms") << int(InformationPage::terms) << "بنود الاستخدام"
                               << "button";
        QTest::newRow("privacy") << int(InformationPage::privacy) << "سياسة الخصوصية"
                                 << "escape";
        QTest::newRow("about") << int(InformationPage::about) << "عن التطبيق"
                               << "alt+left";
        QTest::newRow("contact") << int(InformationPage::contact) << "تواصل معنا"
                                 << "button";
        QTest::newRow("developer") << int(InformationPage::developer) << "عن المطوّر"
                                   << "escape";
    }
    void pagesOpenAndGoBack()
    {
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(QString, back);
        // Declared before the window that is given it, so it is destroyed after the window.
        RecordingUrlLauncher launcher;
        ScreenWindow window(*m_fixture.state, launcher);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&window.navigator());
        // A plain widget serves as the home screen: it is what must be on show again once the page
        // is left.
        auto *home = new QWidget;
        window.navigator().setHome(home);
        window.resize(900, 700);
        window.show();
        // The key presses further down need a window that is active, not merely shown.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const ScreenContext &context = window.context();
        context.navigator.openPage(context.routes.informationPage(InformationPage(page)));
        // A QPointer turns null when the screen is deleted, and the end of the test relies on
        // that. The cast gives null if the route led to another kind of page.
        QPointer<InformationScreen> screen = qobject_cast<InformationScreen *>(window.navigator().currentWidget());
        QVERIFY(screen);
        QCOMPARE(screen->title(), title);
        auto *titleLabel = screen->findChild<QLabel *>(QStringLiteral("title"));
        QVERIFY(titleLabel->isVisible());
        QCOMPARE(titleLabel->text(), title);
        // Reading stays in a column of at most 680 pixels on a wide window.
        QVERIFY(titleLabel->parentWidget()->width() <= InformationScreen::kColumnWidth);

        QLabel *linked = nullptr;
        // Finds a label by the link in its rich text. If several have one, the last is used.
        for (auto *label : screen->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("href=")))
                linked = label;
        QVERIFY(linked);
        // Takes what follows the first href=" and cuts it at the next quotation mark, so
        // href="abc" gives abc.
        const QString href = linked->text().section(QStringLiteral("href=\""), 1).section(QLatin1Char('"'), 0, 0);
        // Emits the label's own signal in place of a click, which would need the position of the
        // link inside the text.
        Q_EMIT linked->linkActivated(href);
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(href)});

        // Links take the theme's colour for text, and follow a switch to the dark theme.
        const auto linkColor = [&] { return linked->text().section(QStringLiteral("color: "), 1).left(7); };
        QCOMPARE(linkColor(), context.theme.theme().primaryInk.name());
        // The write is waited for, so the dark theme must already be in force on the next line.
        blockingWait(m_fixture.state->setDarkMode(true));
        QVERIFY(context.theme.theme().dark);
        QCOMPARE(linkColor(), context.theme.theme().primaryInk.name());
        QVERIFY(context.theme.theme().primaryInk != context.theme.theme().primary); // lightened to read

        if (back == QStringLiteral("button")) {
            screen->findChild<QToolButton *>(QStringLiteral("back"))->click();
        } else {
            if (back == QStringLiteral("escape"))
                QTest::keyClick(screen, Qt::Key_Escape);
            else
                QTest::keyClick(screen, Qt::Key_Left, Qt::AltModifier);
        }
        // Leaving must delete the page, not only hide it. The deletion may come later than the key
        // press or click, hence the retry.
        QTRY_VERIFY(!screen);
        QCOMPARE(window.navigator().currentWidget(), home);
    }

    // The pages tell only what the program does today: no word of a feature it does not have yet.
    void pagesPromiseNoMissingFeature_data()
    {
        // Each row gathers several wordings of one feature, and a single hit in any page fails the
        // row.
        QTest::addColumn<QStringList>("phrases");
        QTest::newRow("cloud copy of the data") << QStringList{QStringLiteral("تُرفع نسخة"),
            QStringLiteral("نسخة من بياناتك على خادم"), QStringLiteral("نسخة كاملة"), QStringLiteral("كمبيوتر آخر"),
            QStringLiteral("جهاز آخر"), QStringLiteral("مزامنة"), QStringLiteral("لقطة")};
        QTest::newRow("assistant") << QStringList{
            QStringLiteral("المساعد الذكي"), QStringLiteral("مساعد ذكي"), QStringLiteral("الذكاء الاصطناعي")};
    }
    void pagesPromiseNoMissingFeature()
    {
        QFETCH(QStringList, phrases);
        for (const InformationPage page : {InformationPage::terms, InformationPage::privacy, InformationPage::about,
                 InformationPage::contact, InformationPage::developer}) {
            // The text comes straight from the function that supplies it, so no fixture state or
            // screen is involved.
            const InformationText text = informationText(page);
            // Headings and bodies are searched for the phrase as an exact substring. The page
            // title serves only to say where a hit was found.
            for (const InformationSection &section : text.sections)
                for (const QString &phrase : phrases)
                    QVERIFY2(!section.heading.contains(phrase) && !section.body.contains(phrase),
                        qPrintable(text.title + QStringLiteral(": ") + phrase));
        }
    }
};

QTEST_MAIN(TestInformationScreen)
#include "test_information_screen.moc"
