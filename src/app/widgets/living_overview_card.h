#pragma once

#include "models/counted_noun.h"
#include "ui/theme.h"

#include <QVariantAnimation>
#include <QWidget>

namespace varnelo {

// The notebooks tab's header card on a gradient of the primary colour: a pill with a pulsing gold
// dot and the number of notebooks, the headline "حساباتك، محفوظة / سطراً بعد سطر" with a gold
// sheen passing over it, and a floating sheet of ruled paper with a twinkling sparkle. All motion
// is decoration, driven by one 3.8-second loop that runs only when allowed.
class LivingOverviewCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoopMs = 3800;
    static constexpr int kHeight = 176;
    static constexpr int kCompactHeight = 138;

    explicit LivingOverviewCard(QWidget *parent = nullptr);
    // The number in the pill, said with its noun: the saved notebooks, or those a search found.
    void setCount(int notebooks, Counted noun = Counted::SavedNotebook);
    void setCompact(bool compact);
    void applyTheme(const Theme &theme);
    void setAnimated(bool on);
    bool animated() const { return m_loop.state() == QAbstractAnimation::Running; }
    QString countText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPaper(QPainter &painter, const QRectF &area);

    int m_count = 0;
    Counted m_noun = Counted::SavedNotebook;
    bool m_compact = false;
    double m_phase = 0;
    Theme m_theme = Theme::startup();
    QVariantAnimation m_loop;
};

} // namespace varnelo
