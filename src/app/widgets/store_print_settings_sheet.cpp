#include "widgets/store_print_settings_sheet.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/store_site_word.h"
#include "platform/bounded_read.h"
#include "platform/file_picker.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"
#include "widgets/busy_indicator.h"
#include "widgets/common.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

// The logo as it will be printed: round, the store icon when there is none, a broken picture when
// the bytes are not an image.
class StoreLogoPreview : public QWidget {
public:
    static constexpr int kDiameter = 58;

    StoreLogoPreview(const Theme &theme, QWidget *parent) : QWidget(parent), m_theme(theme)
    {
        setFixedSize(kDiameter, kDiameter);
        setObjectName(QStringLiteral("logoPreview"));
    }
    void setLogo(const std::optional<QByteArray> &logo)
    {
        m_image = logo ? QImage::fromData(*logo) : QImage();
        m_state = !logo ? Shown::none : m_image.isNull() ? Shown::broken : Shown::logo;
        update();
    }
    enum class Shown { none, logo, broken };
    Shown shown() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath round;
        round.addEllipse(disc);
        QColor ground = m_theme.primary;
        ground.setAlphaF(0.12);
        painter.fillPath(round, ground);
        if (m_state == Shown::logo) {
            // Filled like a cover: the shorter side spans the disc, the rest is cut by the circle.
            const QSizeF size = QSizeF(m_image.size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
            QRectF target(QPointF(), size);
            target.moveCenter(disc.center());
            painter.setClipPath(round);
            painter.drawImage(target, m_image);
            return;
        }
        const QString icon = m_state == Shown::none ? QStringLiteral(":/icons/header/store.svg")
                                                    : QStringLiteral(":/icons/form/broken_image.svg");
        const QColor color = m_state == Shown::none ? m_theme.primary : m_theme.error;
        const int side = kDiameter / 2;
        tintedIcon(icon, color, side * 2)
            .paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
    }

private:
    const Theme m_theme;
    QImage m_image;
    Shown m_state = Shown::none;
};

namespace {

constexpr int kSheetWidth = 460;
constexpr int kDescriptionLimit = 50;
const QString kExampleTown = QStringLiteral("الخرطوم");

QLabel *addNote(QVBoxLayout *layout, QWidget *parent, const Theme &theme, const QString &text, double size)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(theme.font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    layout->addWidget(label);
    return label;
}

QLabel *addFieldLabel(QVBoxLayout *layout, QWidget *parent, const Theme &theme, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setFont(theme.font(TypeScale::label, true));
    layout->addWidget(label);
    return label;
}

} // namespace

StorePrintSettingsSheet::StorePrintSettingsSheet(
    AppState &state, FilePicker &files, const Theme &theme, QWidget *parent)
    : QDialog(parent), m_state(state), m_files(files), m_logo(state.storeLogo())
{
    QVBoxLayout *layout = setUpFormDialog(this, theme, QStringLiteral("بيانات المتجر للطباعة"), kSheetWidth);
    addNote(layout, this, theme, QStringLiteral("اكتب وصفًا مختصرًا، ويمكنك فصل عباراته بفاصلة. سيظهر في أعلى القالب."),
        TypeScale::label);

    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(12);
    m_preview = new StoreLogoPreview(theme, this);
    m_upload = new QPushButton(
        tintedIcon(QStringLiteral(":/icons/form/upload.svg"), theme.primary), QStringLiteral("رفع شعار"), this);
    m_upload->setObjectName(QStringLiteral("uploadLogo"));
    styleOutlinedButton(m_upload, theme);
    m_removeLogo = new QToolButton(this);
    m_removeLogo->setObjectName(QStringLiteral("removeLogo"));
    m_removeLogo->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.error));
    m_removeLogo->setToolTip(QStringLiteral("إزالة الشعار المضاف"));
    m_removeLogo->setAccessibleName(m_removeLogo->toolTip());
    m_removeLogo->setAutoRaise(true);
    logoRow->addWidget(m_preview);
    logoRow->addWidget(m_upload);
    logoRow->addWidget(m_removeLogo);
    logoRow->addStretch();
    layout->addLayout(logoRow);
    addNote(layout, this, theme,
        QStringLiteral("يفضل شعار PNG بخلفية شفافة؛ سيظهر دائريًا في الطباعة حتى إن كانت خلفيته ممتلئة."),
        TypeScale::small);

    addFieldLabel(layout, this, theme, QStringLiteral("النص أعلى القالب"));
    m_description = new QLineEdit(m_state.storeDescription(), this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("مثال: فارنيلو، ملخص المبيعات اليومية"));
    m_description->setMaxLength(kDescriptionLimit);
    layout->addWidget(m_description);
    addNote(layout, this, theme, QStringLiteral("حتى 50 حرفًا؛ استخدم الفاصلة لفصل الاسم عن الوصف."), TypeScale::small);

    addFieldLabel(layout, this, theme, QStringLiteral("رقم الهاتف"));
    m_phone = new QLineEdit(m_state.storePhone(), this);
    m_phone->setObjectName(QStringLiteral("phone"));
    m_phone->setLayoutDirection(Qt::LeftToRight); // numbers read left to right
    m_phone->setAlignment(Qt::AlignLeft);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    layout->addWidget(m_phone);

    addFieldLabel(layout, this, theme, QStringLiteral("اسم الموقع (اختياري)"));
    m_country = new QLineEdit(singleStoreSiteWord(m_state.storeCountry()), this);
    m_country->setObjectName(QStringLiteral("country"));
    m_country->setPlaceholderText(QStringLiteral("كلمة واحدة، مثل: ") + kExampleTown);
    layout->addWidget(m_country);
    addNote(layout, this, theme, QStringLiteral("اكتب اسم الموقع، من كلمة واحدة فقط"), TypeScale::small);
    // One word: white space never stays in the field, typed or pasted.
    connect(m_country, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString word = text;
        const int cursor = m_country->cursorPosition();
        int removedBefore = 0;
        for (int i = word.size() - 1; i >= 0; --i) {
            if (word.at(i).isSpace()) {
                word.remove(i, 1);
                if (i < cursor)
                    ++removedBefore;
            }
        }
        if (word != text) {
            m_country->setText(word);
            m_country->setCursorPosition(cursor - removedBefore);
        }
    });

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_progress = new BusyIndicator(20, this);
    m_progress->setColor(theme.primary);
    m_progress->hide();
    m_cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    m_cancel->setFlat(true);
    m_save = new QPushButton(
        tintedIcon(QStringLiteral(":/icons/form/save.svg"), theme.onPrimary), QStringLiteral("حفظ"), this);
    m_save->setObjectName(QStringLiteral("filled"));
    buttons->addWidget(m_progress);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    setUpFormKeys(this, {m_description, m_phone, m_country}, m_save);

    connect(m_upload, &QPushButton::clicked, this, &StorePrintSettingsSheet::pickLogo);
    connect(m_removeLogo, &QToolButton::clicked, this, &StorePrintSettingsSheet::removeLogo);
    connect(m_cancel, &QPushButton::clicked, this, &StorePrintSettingsSheet::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    showLogo();
    m_description->setFocus();
}

void StorePrintSettingsSheet::reject()
{
    if (!m_saving)
        QDialog::reject();
}

void StorePrintSettingsSheet::showLogo()
{
    m_preview->setLogo(m_logo);
    m_removeLogo->setVisible(m_logo.has_value());
}

void StorePrintSettingsSheet::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void StorePrintSettingsSheet::pickLogo()
{
    const std::optional<QString> path
        = m_files.openFile(QStringLiteral("اختر شعار متجرك"), {QStringLiteral("الصور (*.png *.jpg *.jpeg)")});
    if (!path)
        return;
    try {
        m_logo = readFileBounded(*path, kStoreLogoMaxBytes);
    } catch (const FileTooLargeError &) {
        showError(QStringLiteral("حجم الشعار يجب ألا يتجاوز 1 ميغابايت."));
        return;
    } catch (const AppError &error) {
        showError(QStringLiteral("تعذر تحميل الشعار: ") + error.message());
        return;
    }
    m_logoChanged = true;
    showError({});
    showLogo();
}

void StorePrintSettingsSheet::removeLogo()
{
    m_logo.reset();
    m_logoChanged = true;
    showLogo();
}

void StorePrintSettingsSheet::setSaving(bool on)
{
    m_saving = on;
    for (QWidget *control : {static_cast<QWidget *>(m_upload), static_cast<QWidget *>(m_removeLogo),
             static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_save)})
        control->setEnabled(!on);
    m_progress->setVisible(on);
}

QCoro::Task<> StorePrintSettingsSheet::save()
{
    if (m_saving)
        co_return;
    QPointer<StorePrintSettingsSheet> self(this);
    setSaving(true);
    showError({});
    std::optional<QString> failure;
    try {
        auto saving = m_state.saveStorePrintProfile(
            m_country->text(), m_description->text(), m_logo, m_phone->text(), m_logoChanged);
        co_await std::move(saving);
    } catch (const AppError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    setSaving(false);
    if (failure) {
        showError(QStringLiteral("تعذر حفظ بيانات المتجر: ") + *failure);
        co_return;
    }
    accept();
}

} // namespace varnelo
