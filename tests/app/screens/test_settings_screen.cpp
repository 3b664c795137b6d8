#include "async/blocking_wait.h"
#include "data/backup_folder.h"
#include "data/backup_rules.h"
#include "models/color_code.h"
#include "screens/settings/font_card.h"
#include "screens/settings_screen.h"
#include "support/dialogs.h"
#include "support/screen_context.h"
#include "support/state_fixture.h"
#include "widgets/color_palette_view.h"
#include "widgets/toggle_switch.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <csignal>
#include <sys/resource.h>

using namespace varnelo;
using namespace varnelo::test;

class TestSettingsScreen : public QObject {
    Q_OBJECT

    StateFixture m_fixture;
    AppState *m_state = nullptr;
    std::unique_ptr<ScreenWindow> m_window;
    SettingsScreen *m_screen = nullptr;
    RecordingUrlLauncher m_launcher;

    ScriptedFilePicker &files() { return dynamic_cast<ScriptedFilePicker &>(m_window->context().documents.files); }
    QString message() const { return m_window->messages().text(); }
    template <typename T> T *child(const char *name) const { return m_screen->findChild<T *>(QLatin1String(name)); }
    QPushButton *pushButton(const char *name) const { return child<QPushButton>(name); }

    QStringList customerNames() const
    {
        QStringList names;
        for (const CustomerRecord &customer : m_state->customers())
            names.append(customer.name);
        return names;
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The settings tab in a window over the fixture's state.
    void showScreen()
    {
        m_state = m_fixture.state.get();
        m_window = std::make_unique<ScreenWindow>(*m_state, m_launcher);
        m_window->resize(900, 800);
        m_screen = new SettingsScreen(m_window->context(), m_window.get());
        m_screen->resize(900, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture.reset();
        showScreen();
    }

    void cleanup()
    {
        m_window.reset();
        m_fixture.drain();
    }

    // Holding a swatch down (or Delete on it) asks to remove it: never a default colour, a
    // user's colour only once confirmed.
    void paletteRemoval_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("answer"); // the confirmation's button, empty when none is asked
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("left");
        QTest::newRow("default colour held")
            << 1 << false << QString() << QStringLiteral("الألوان الافتراضية ثابتة ولا يمكن حذفها.") << 4;
        QTest::newRow("default colour, Delete")
            << 0 << true << QString() << QStringLiteral("الألوان الافتراضية ثابتة ولا يمكن حذفها.") << 4;
        QTest::newRow("own colour held, confirmed") << 3 << false << QStringLiteral("حذف") << QString() << 3;
        QTest::newRow("own colour held, cancelled") << 3 << false << QStringLiteral("إلغاء") << QString() << 4;
        QTest::newRow("own colour, Delete, confirmed") << 3 << true << QStringLiteral("حذف") << QString() << 3;
    }
    void paletteRemoval()
    {
        QFETCH(int, index);
        QFETCH(bool, byKeyboard);
        QFETCH(QString, answer);
        QFETCH(QString, said);
        QFETCH(int, left);
        blockingWait(m_state->addCustomColor(QColor(0xFF1E88E5)));
        blockingWait(m_state->setPrimaryColor(QColor(0xFF4F7942)));
        auto *palette = child<ColorPaletteView>("palette");
        QTRY_COMPARE(palette->colors().size(), 4);
        if (!answer.isEmpty())
            answerDialogs(this, {answer});
        if (byKeyboard) {
            palette->setFocus();
            QTest::keyClick(palette, Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                QTest::keyClick(palette, Qt::Key_Left); // towards the end in right to left
            QTest::keyClick(palette, Qt::Key_Delete);
        } else {
            const QPoint centre = palette->itemRect(index).center();
            QTest::mousePress(palette, Qt::LeftButton, {}, centre);
            QTest::qWait(ColorPaletteView::kLongPressMs + 100);
            QTest::mouseRelease(palette, Qt::LeftButton, {}, centre);
        }
        if (!said.isEmpty())
            QCOMPARE(message(), said);
        QTRY_COMPARE(m_state->palette().size(), left);
        QTest::qWait(50);
        QCOMPARE(m_state->palette().size(), left);
        // The release of a held press never picks the colour as well.
        QCOMPARE(m_state->primaryColor().rgba(), QColor(0xFF4F7942).rgba());
    }

    void clickingASwatchPicksIt()
    {
        auto *palette = child<ColorPaletteView>("palette");
        QTest::mouseClick(palette, Qt::LeftButton, {}, palette->itemRect(1).center());
        QTRY_COMPARE(m_state->primaryColor().rgba(), QColor(0xFF6F40DF).rgba());
    }

    // A backup saved in a folder and restored from it brings the data back as it was saved; the
    // backup saved over keeps its dated copy beside it, and the restore reads the newest.
    void backupRoundTrip()
    {
        blockingWait(m_state->createCustomer(QStringLiteral("سعيد"), QStringLiteral("0912345678")));
        QTemporaryDir folder;
        files().answers = {folder.path()};
        pushButton("saveBackup")->click();
        QTRY_COMPARE(message(), QStringLiteral("حُفظت النسخة الاحتياطية في المكان الذي اخترته."));
        QTRY_VERIFY(!m_screen->busy());
        m_window->messages().showMessage(QString());
        blockingWait(m_state->createCustomer(QStringLiteral("هالة"), QString()));
        // A file of an earlier version carries a lock switch of its own; this computer's lock
        // (off here, with no PIN saved) stays as it is.
        blockingWait(m_state->database().setSettings({{QStringLiteral("pin_lock_enabled"), QStringLiteral("true")}}));
        files().answers = {folder.path()};
        pushButton("saveBackup")->click();
        QTRY_COMPARE(message(), QStringLiteral("حُفظت النسخة الاحتياطية في المكان الذي اخترته."));
        QCOMPARE(files().titles.last(), QStringLiteral("اختر مجلداً لحفظ النسخة الاحتياطية"));
        QVERIFY(contents(backupFilePath(folder.path())).contains("\"customers\""));
        QVERIFY(!m_screen->busy());
        const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("varnelo_backup-*.json")});
        QCOMPARE(kept.size(), 1);
        QVERIFY(contents(folder.filePath(kept.first())).contains("سعيد"));
        QVERIFY(!contents(folder.filePath(kept.first())).contains("هالة"));

        blockingWait(m_state->createCustomer(QStringLiteral("بعد النسخة"), QString()));
        QCOMPARE(m_state->customers().size(), 3);
        files().answers = {folder.path()};
        answerDialogs(this, {QStringLiteral("اختيار ملف")});
        pushButton("restoreBackup")->click();
        QTRY_COMPARE(message(), QStringLiteral("تمت استعادة النسخة الاحتياطية."));
        QCOMPARE(files().titles.last(), QStringLiteral("اختر مجلد النسخة الاحتياطية"));
        QCOMPARE(files().filters.last(), QStringList{QStringLiteral("*")}); // the chooser lists the files
        QStringList names = customerNames();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("سعيد"), QStringLiteral("هالة")}));
        QVERIFY(!m_state->pinLockEnabled());
        QVERIFY(!m_state->biometricLockEnabled());
    }

    // What a cancelled chooser, a declined question, a folder without the file and a broken file
    // each do: a message at most, and the data and the folder as they were.
    void backupRefusals_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("confirm"); // the restore question's answer
        QTest::addColumn<bool>("pickFolder");
        QTest::addColumn<QByteArray>("fileInFolder"); // empty: no file
        QTest::addColumn<QString>("said"); // start of the message, empty when none
        QTest::newRow("save, chooser cancelled")
            << false << QString() << false << QByteArray() << QStringLiteral("تم إلغاء حفظ النسخة الاحتياطية.");
        QTest::newRow("restore, question declined")
            << true << QStringLiteral("إلغاء") << false << QByteArray() << QString();
        QTest::newRow("restore, chooser cancelled")
            << true << QStringLiteral("اختيار ملف") << false << QByteArray() << QString();
        QTest::newRow("restore, no backup in the folder")
            << true << QStringLiteral("اختيار ملف") << true << QByteArray()
            << QStringLiteral("لم يُعثر على varnelo_backup.json داخل المجلد المحدد.");
        QTest::newRow("restore, not a backup")
            << true << QStringLiteral("اختيار ملف") << true << QByteArray("{\"hello\": 1}")
            << QStringLiteral("تعذرت استعادة النسخة: ");
    }
    void backupRefusals()
    {
        QFETCH(bool, restore);
        QFETCH(QString, confirm);
        QFETCH(bool, pickFolder);
        QFETCH(QByteArray, fileInFolder);
        QFETCH(QString, said);
        blockingWait(m_state->createCustomer(QStringLiteral("سعيد"), QString()));
        QTemporaryDir folder;
        if (!fileInFolder.isEmpty()) {
            QFile file(backupFilePath(folder.path()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileInFolder);
        }
        files().answers = {pickFolder ? std::optional(folder.path()) : std::nullopt};
        if (!confirm.isEmpty())
            answerDialogs(this, {confirm});
        pushButton(restore ? "restoreBackup" : "saveBackup")->click();
        if (said.isEmpty()) {
            QTest::qWait(300);
            QVERIFY2(message().isEmpty(), qPrintable(message()));
        } else {
            QTRY_VERIFY2(message().startsWith(said), qPrintable(message()));
        }
        QTRY_VERIFY(!m_screen->busy());
        // Declining the question never opens the chooser.
        QCOMPARE(files().titles.size(), confirm == QStringLiteral("إلغاء") ? 0 : 1);
        QCOMPARE(customerNames(), QStringList{QStringLiteral("سعيد")});
        QCOMPARE(contents(backupFilePath(folder.path())), fileInFolder);
    }

    // A file larger than any backup (sparse: it takes no room on the disk) is refused by its size
    // before it is read.
    void oversizedBackupIsRefused()
    {
        blockingWait(m_state->createCustomer(QStringLiteral("سعيد"), QString()));
        QTemporaryDir folder;
        {
            QFile file(backupFilePath(folder.path()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(backup::kMaxBackupBytes + 1));
        }
        files().answers = {folder.path()};
        answerDialogs(this, {QStringLiteral("اختيار ملف")});
        pushButton("restoreBackup")->click();
        QTRY_VERIFY2(message().startsWith(QStringLiteral("تعذرت استعادة النسخة: ")), qPrintable(message()));
        QVERIFY2(message().contains(QStringLiteral("1024")), qPrintable(message()));
        QCOMPARE(customerNames(), QStringList{QStringLiteral("سعيد")});
    }

    // A save that cannot finish (the disk refuses the bytes half-way) says so and leaves the
    // previous backup in the folder whole.
    void failedSaveKeepsThePreviousBackup()
    {
        QTemporaryDir folder;
        files().answers = {folder.path()};
        pushButton("saveBackup")->click();
        QTRY_COMPARE(message(), QStringLiteral("حُفظت النسخة الاحتياطية في المكان الذي اخترته."));
        const QByteArray previous = contents(backupFilePath(folder.path()));
        QVERIFY(!previous.isEmpty());
        for (int i = 0; i < 200; ++i)
            blockingWait(m_state->createCustomer(QStringLiteral("عميل رقم %1 بعنوان طويل").arg(i), QString()));
        m_window->messages().showMessage(QString());

        // Files this process writes may not grow past the old backup's size: the new one, much
        // longer, fails part of the way through.
        rlimit original{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = original;
        limited.rlim_cur = rlim_t(previous.size() + 64);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        files().answers = {folder.path()};
        pushButton("saveBackup")->click();
        const bool failed = QTest::qWaitFor(
            [&] { return message().startsWith(QStringLiteral("تعذر حفظ النسخة الاحتياطية: ")); }, 5000);
        setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY2(failed, qPrintable(message()));
        QCOMPARE(contents(backupFilePath(folder.path())), previous);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("varnelo_backup.json")});
    }

    // The slider holds the stored scale to its range and stores every step it is moved to.
    void fontScaleSlider_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("label");
        QTest::newRow("normal") << 1.0 << 3 << QStringLiteral("100%");
        QTest::newRow("smallest") << 0.85 << 0 << QStringLiteral("85%");
        QTest::newRow("largest") << 1.35 << 10 << QStringLiteral("135%");
        QTest::newRow("above the range") << 2.0 << 10 << QStringLiteral("135%");
        QTest::newRow("below the range") << 0.5 << 0 << QStringLiteral("85%");
    }
    void fontScaleSlider()
    {
        QFETCH(double, stored);
        QFETCH(int, step);
        QFETCH(QString, label);
        QCOMPARE(FontCard::fontScaleStep(stored), step);
        QCOMPARE(FontCard::fontScaleLabel(stored), label);
    }
    void movingTheSliderStoresTheScale()
    {
        auto *slider = child<QSlider>("fontScale");
        QCOMPARE(slider->value(), 3);
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_End);
        QTRY_COMPARE(m_state->fontScale(), 1.35);
        QCOMPARE(child<QLabel>("fontScaleValue")->text(), QStringLiteral("135%"));
        slider->setValue(5);
        QTRY_COMPARE(m_state->fontScale(), 1.1);
    }

    // The words of the tonal buttons read against their ground whatever the primary colour and mode.
    void tonalButtonsStayLegible_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("primary");
        QTest::newRow("dark, default green") << true << QColor(0x4F, 0x79, 0x42);
        QTest::newRow("dark, deep red") << true << QColor(0xB0, 0x00, 0x20);
        QTest::newRow("dark, navy") << true << QColor(0x1A, 0x23, 0x7E);
        QTest::newRow("light, yellow") << false << QColor(0xFF, 0xD6, 0x00);
    }
    void tonalButtonsStayLegible()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, primary);
        blockingWait(m_state->setDarkMode(dark));
        blockingWait(m_state->setPrimaryColor(primary));
        QTest::qWait(50);
        // The button as it stands on its card (a grab of the button alone has no card under it).
        QPushButton *button = pushButton("inkColor");
        const QImage image = m_screen->grab(QRect(button->mapTo(m_screen, QPoint()), button->size())).toImage();
        const QColor ground = image.pixelColor(4, image.height() / 2);
        double best = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, y), ground));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    }

    // Enter presses the focused switch, as Space does.
    void enterPressesTheFocusedSwitch()
    {
        auto *dark = child<QWidget>("darkMode");
        m_window->activateWindow();
        dark->setFocus();
        QTest::keyClick(dark, Qt::Key_Return);
        QTRY_VERIFY(m_state->darkMode());
    }

    // A backup saved from the keyboard (Enter on its button) leaves the focus on its button.
    void backupKeepsTheFocus()
    {
        QTemporaryDir folder;
        files().answers = {folder.path()};
        QWidget *save = pushButton("saveBackup");
        m_window->activateWindow();
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        QTRY_VERIFY(QFile::exists(folder.filePath(QStringLiteral("varnelo_backup.json"))));
        QTRY_VERIFY(save->isEnabled());
        QCOMPARE(QApplication::focusWidget(), save);
    }

    // At the window's narrowest the page only scrolls down, never sideways.
    void narrowestWindowHasNoSidewaysScroll()
    {
        m_screen->resize(390, 700);
        QTest::qWait(50);
        auto *scroll = m_screen->findChild<QScrollArea *>();
        QWidget *content = scroll->widget();
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // Room to spare for a longer default currency name or a wider font.
        QVERIFY2(content->minimumSizeHint().width() <= scroll->viewport()->width() - 40,
            qPrintable(QString::number(content->minimumSizeHint().width())));
    }

    // Turning the wheel over the font drop-down or the slider scrolls the page and changes nothing.
    void wheelScrollsPastTheFontControls()
    {
        for (const char *name : {"fontFamily", "fontScale"}) {
            auto *control = child<QWidget>(name);
            const QPointF at(control->width() / 2.0, control->height() / 2.0);
            QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &wheel);
        }
        QTest::qWait(100);
        QCOMPARE(m_state->fontFamily(), QStringLiteral("sans-serif"));
        QCOMPARE(m_state->fontScale(), 1.0);
    }

    // A font chosen in the drop-down is the one in use after the program starts again: the state
    // read anew from the file names it, the tab shows it chosen, and the theme draws with a family
    // the font database knows.
    void fontChoiceSurvivesARestart_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name"); // beside the card's title
        QTest::addColumn<QString>("bundled"); // the face's file, for the bundled one
        QTest::newRow("bundled naskh") << 0 << QStringLiteral("نسخ عربي")
                                       << QStringLiteral(":/fonts/NotoNaskhArabic-Regular.ttf");
        QTest::newRow("ornate system font") << 2 << QStringLiteral("خط النظام المزخرف") << QString();
        QTest::newRow("fixed width") << 3 << QStringLiteral("خط ثابت العرض") << QString();
    }
    void fontChoiceSurvivesARestart()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, bundled);
        auto *family = child<QComboBox>("fontFamily");
        const QString label = family->itemText(index);
        const QString chosen = family->itemData(index).toString();
        family->setCurrentIndex(index);
        Q_EMIT family->activated(index);
        QTRY_COMPARE(m_state->fontFamily(), chosen);

        m_window.reset();
        m_fixture.restart();
        showScreen();
        QCOMPARE(m_state->fontFamily(), chosen);
        family = child<QComboBox>("fontFamily");
        QCOMPARE(family->currentText(), label);
        QCOMPARE(child<QLabel>("fontName")->text(), name);
        if (!bundled.isEmpty()) {
            // The program registers its faces at start.
            QVERIFY(QFontDatabase::addApplicationFont(bundled) >= 0);
            const QString drawnWith = m_window->context().theme.theme().fontFamily;
            QVERIFY2(QFontDatabase::families().contains(drawnWith), qPrintable(drawnWith));
        }
    }

    // The drop-down stores the family chosen; an imported font is named and offered as "خط مخصص".
    void fonts()
    {
        auto *family = child<QComboBox>("fontFamily");
        QCOMPARE(family->count(), 4);
        family->setCurrentIndex(2);
        Q_EMIT family->activated(2);
        QTRY_COMPARE(m_state->fontFamily(), QStringLiteral("serif"));
        QTRY_COMPARE(child<QLabel>("fontName")->text(), QStringLiteral("خط النظام المزخرف"));

        QTemporaryDir folder;
        const QString font = folder.filePath(QStringLiteral("خطي.ttf"));
        QVERIFY(QFile::copy(QStringLiteral(":/fonts/Cairo.ttf"), font));
        files().answers = {font};
        pushButton("importFont")->click();
        QTRY_COMPARE(message(), QStringLiteral("تم تطبيق الخط خطي.ttf على التطبيق."));
        QCOMPARE(files().titles.last(), QStringLiteral("اختر ملف الخط من الكمبيوتر"));
        QVERIFY(files().filters.last().join(' ').contains(QStringLiteral("*.otf")));
        QTRY_COMPARE(child<QLabel>("fontName")->text(), QStringLiteral("خط مخصص"));
        QCOMPARE(family->count(), 5);
        QCOMPARE(family->currentData().toString(), QStringLiteral("__custom__"));

        files().answers = {folder.filePath(QStringLiteral("missing.ttf"))};
        pushButton("importFont")->click();
        QTRY_VERIFY2(message().startsWith(QStringLiteral("تعذر تحميل الخط: ")), qPrintable(message()));
    }

    // A currency from the dialog is added and named; one whose code was added meanwhile (the
    // dialog checked an older list) is refused by the state and said so.
    void addingCurrencies_data()
    {
        QTest::addColumn<bool>("addedMeanwhile");
        QTest::addColumn<QString>("said");
        QTest::newRow("new code") << false << QStringLiteral("أضيفت العملة يورو.");
        QTest::newRow("code added meanwhile") << true << QStringLiteral("رمز العملة مستخدم بالفعل.");
    }
    void addingCurrencies()
    {
        QFETCH(bool, addedMeanwhile);
        QFETCH(QString, said);
        pushButton("addCurrency")->click();
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("code")), " eur ");
        dialog->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("يورو"));
        dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("€"));
        if (addedMeanwhile)
            blockingWait(
                m_state->addCurrency({QStringLiteral("EUR"), QStringLiteral("أوروبي"), QStringLiteral("E"), 0}));
        button(dialog, QStringLiteral("إضافة"))->click();
        QTRY_COMPARE(message(), said);
        QCOMPARE(CurrencyOption::custom().size(), 1);
        QCOMPARE(
            CurrencyOption::custom().first().name, addedMeanwhile ? QStringLiteral("أوروبي") : QStringLiteral("يورو"));
        QTRY_VERIFY(m_screen->findChild<QWidget *>(QStringLiteral("currency_EUR")));
    }

    // The "+" after the swatches adds the colour typed in the code dialog and makes it the primary.
    void addingAColour()
    {
        auto *palette = child<ColorPaletteView>("palette");
        QTest::mouseClick(palette, Qt::LeftButton, {}, palette->itemRect(palette->colors().size()).center());
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("إضافة لون للتطبيق"));
        auto *code = dialog->findChild<QLineEdit *>(QStringLiteral("code"));
        QTest::keyClicks(code, "1e88e5");
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE(m_state->palette().size(), 4);
        QCOMPARE(m_state->primaryColor().rgba(), QColor(0xFF1E88E5).rgba());
        QTRY_COMPARE(palette->colors().size(), 4);
    }

    // Removing a currency asks first; the state's refusal is said as it is.
    void removingCurrencies()
    {
        blockingWait(m_state->addCurrency({QStringLiteral("EUR"), QStringLiteral("يورو"), QStringLiteral("€"), 2}));
        blockingWait(m_state->addCurrency({QStringLiteral("SAR"), QStringLiteral("ريال"), QStringLiteral("ر.س"), 2}));
        blockingWait(m_state->setDefaultCurrency(QStringLiteral("SAR")));
        QWidget *euro = nullptr;
        QTRY_VERIFY((euro = m_screen->findChild<QWidget *>(QStringLiteral("currency_EUR"))) != nullptr);
        // The built-in currencies have no delete button.
        QVERIFY(!m_screen->findChild<QWidget *>(QStringLiteral("currency_USD"))->findChild<QToolButton *>());
        QCOMPARE(pushButton("defaultCurrency")->text(), QStringLiteral("الأساسية • ريال"));

        // A click on a row changes nothing; Delete on it asks to remove it.
        QTest::mouseClick(euro, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(m_state->defaultCurrency(), QStringLiteral("SAR"));
        answerDialogs(this, {QStringLiteral("حذف")});
        euro->setFocus();
        QTest::keyClick(euro, Qt::Key_Delete);
        QTRY_COMPARE(message(), QStringLiteral("حُذفت يورو."));
        QCOMPARE(CurrencyOption::custom().size(), 1);

        QWidget *riyal = m_screen->findChild<QWidget *>(QStringLiteral("currency_SAR"));
        QVERIFY(riyal);
        answerDialogs(this, {QStringLiteral("حذف")});
        riyal->findChild<QToolButton *>(QStringLiteral("removeCurrency"))->click();
        QTRY_COMPARE(message(), QStringLiteral("غيّر العملة الأساسية أولاً ثم احذف هذه العملة."));
        QCOMPARE(CurrencyOption::custom().size(), 1);
    }

    void switchesStoreTheirSettings()
    {
        child<ToggleSwitch>("darkMode")->click();
        QTRY_VERIFY(m_state->darkMode());
        child<ToggleSwitch>("continuousNotebook")->click();
        QTRY_VERIFY(m_state->continuousNotebook());
        child<ToggleSwitch>("automaticInk")->click();
        QTRY_VERIFY(!m_state->automaticInk());
        // The switch follows the state when it changes elsewhere.
        blockingWait(m_state->setDarkMode(false));
        QVERIFY(!child<ToggleSwitch>("darkMode")->isChecked());
    }

    // Wide windows show the panel of the program's links; a link opens through the launcher.
    void sidePanel()
    {
        auto *panel = m_screen->findChild<QFrame *>(QStringLiteral("sidePanel"));
        QVERIFY(!panel->isVisible());
        m_window->resize(1600, 900);
        m_screen->resize(1600 - 96, 900);
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->x(), (m_screen->width() - SettingsScreen::kColumnWidth) / 2 - 284);
        auto *first = panel->findChild<QFrame *>(QStringLiteral("openRow"));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(m_launcher.opened.size(), 1);
        QCOMPARE(m_launcher.opened.first().scheme(), QStringLiteral("https"));
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
