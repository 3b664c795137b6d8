#pragma once

#include <QColor>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QDialog;

namespace varnelo {

struct Theme;

// A burst of paper confetti over a dialog: emitted for 650 ms from the horizontal centre, high in
// the dialog, falling and fading out; gone after 3.8 s or when the window loses the foreground.
// It takes no input.
class ConfettiBurst : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEmitMs = 650;
    static constexpr int kLifetimeMs = 3800;

    ConfettiBurst(QWidget *over, QColor primary);
    void start();
    bool running() const { return m_timer.isActive(); }
    int particleCount() const { return int(m_particles.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Particle {
        QPointF position, velocity;
        QSizeF size;
        QColor color;
        double angle, spin;
    };
    void step();

    QList<QColor> m_colors;
    std::vector<Particle> m_particles;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    quint32 m_seed = 12345;
};

// Opens the dialog built by the caller and finishes with its result (see awaitDialog); when `celebrate` is true and
// animations are allowed, a confetti burst plays once over it after its first frame.
QCoro::Task<int> showCelebrationDialog(QDialog *dialog, const Theme &theme, bool celebrate = true);

} // namespace varnelo
