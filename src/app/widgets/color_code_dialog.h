#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace varnelo {

struct Theme;

// The bar under the colour-code field: filled with the colour the code gives and showing the code
// in black or white, whichever reads on it; without a colour, filled with the divider colour and
// showing "معاينة اللون".
class ColorPreviewBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;

    explicit ColorPreviewBar(const Theme &theme, QWidget *parent = nullptr);
    void setPreview(std::optional<QColor> color, const QString &code);
    QColor fill() const;
    QColor ink() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_empty, m_emptyInk;
    std::optional<QColor> m_color;
    QString m_code;
};

// Asks for a colour by its code ("#4F7942", "0x804F7942"), or from the RGB wheel through the
// pipette button. Gives the colour on "إضافة", nothing when cancelled or dismissed; the caller decides
// what the colour is for (a palette colour, the ink colour) and stores it.
QCoro::Task<std::optional<QColor>> showColorCodeDialog(QWidget *parent, const Theme &theme, QString title);

} // namespace varnelo
