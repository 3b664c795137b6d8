/*
 * Draws a short confetti animation on a transparent child widget laid over a dialog.
 * showCelebrationDialog() creates the overlay and queues start(), which empties the particle list,
 * restarts the clock and runs the timer. Each tick of step() then adds and moves particles, and
 * paintEvent() draws them with a fade taken from the same m_lastMs. The event filter keeps the
 * overlay as large as its parent and ends the burst when a watched window is deactivated.
 */
#include "widgets/celebration.h"

#include "platform/reduced_motion.h"
#include "ui/await_dialog.h"
#include "ui/theme.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace varnelo {

namespace {
// Emission and the slowdown in step() go by tick, not by elapsed time, so another interval also
// changes how dense the burst is and how it falls.
constexpr int kFrameMs = 16;
constexpr int kParticlesPerFrame = 6;
constexpr double kGravity = 900.0; // px/s²
} // namespace

ConfettiBurst::ConfettiBurst(QWidget *over, QColor primary)
    : QWidget(over), m_colors{std::move(primary), QColor::fromRgba(Accent::gold), QColor::fromRgba(0xFF62BFA8),
                         QColor::fromRgba(0xFFAF87E8), QColor::fromRgba(0xFFEF8F95)}
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QString()); // decoration only
    setGeometry(over->rect());
    over->installEventFilter(this);
    // Resizes are watched on the parent, deactivation on the window. When the parent is itself the
    // window, Qt keeps one installation of the filter, not two.
    if (over->window())
        over->window()->installEventFilter(this);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &ConfettiBurst::step);
}

void ConfettiBurst::start()
{
    m_particles.clear();
    m_clock.start();
    m_lastMs = 0;
    raise();
    show();
    m_timer.start();
}

void ConfettiBurst::step()
{
    const qint64 now = m_clock.elapsed();
    // The real time since the last tick, so a late tick moves the particles further instead of
    // slowing the fall.
    const double dt = double(now - m_lastMs) / 1000.0;
    m_lastMs = now;
    if (now >= kLifetimeMs) {
        m_timer.stop();
        m_particles.clear();
        hide();
        return;
    }
    auto random = [this] {
        // A small generator whose upper 24 bits give a value from 0 up to but not including 1. The
        // seed is fixed, so each new overlay plays the same sequence.
        m_seed = m_seed * 1664525u + 1013904223u;
        return double(m_seed >> 8) / double(1u << 24);
    };
    if (now < kEmitMs) {
        // From the horizontal centre, 70 % of the way from the centre to the top.
        const QPointF origin(width() / 2.0, height() / 2.0 * 0.3);
        for (int i = 0; i < kParticlesPerFrame; ++i) {
            // Straight up is -90° because y grows downwards; the spread is 1.1 radians, about 63°,
            // to either side.
            const double direction = -M_PI / 2 + (random() - 0.5) * 2.2;
            const double speed = 260 + random() * 420;
            const double w = 4 + random() * 5;
            m_particles.push_back({origin, {std::cos(direction) * speed, std::sin(direction) * speed}, {w, w * 2 / 3},
                m_colors[int(random() * m_colors.size()) % m_colors.size()], random() * 360, (random() - 0.5) * 720});
        }
    }
    for (auto &p : m_particles) {
        p.velocity.ry() += kGravity * dt;
        p.velocity *= 0.985;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
    }
    update();
}

void ConfettiBurst::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Full opacity until 3000 ms, then linear to nothing at 3800 ms: at 3400 ms it is 1 - 400/800
    // = 0.5.
    const double fade = std::clamp(1.0 - double(m_lastMs - (kLifetimeMs - 800)) / 800.0, 0.0, 1.0);
    painter.setOpacity(fade);
    for (const auto &p : m_particles) {
        painter.save();
        painter.translate(p.position);
        painter.rotate(p.angle);
        painter.setBrush(p.color);
        painter.drawRect(QRectF(-p.size.width() / 2, -p.size.height() / 2, p.size.width(), p.size.height()));
        painter.restore();
    }
}

bool ConfettiBurst::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Only start() runs the timer again, so the burst does not resume when the window comes back.
    if (event->type() == QEvent::WindowDeactivate && running()) {
        m_timer.stop();
        hide();
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<int> showCelebrationDialog(QDialog *dialog, const Theme &theme, bool celebrate)
{
    if (celebrate && !prefersReducedMotion()) {
        auto *burst = new ConfettiBurst(dialog, theme.primary);
        // With the burst as context object, the queued call is dropped if the burst is destroyed
        // first.
        QTimer::singleShot(0, burst, &ConfettiBurst::start); // after the dialog's first frame
    }
    return awaitDialog(dialog);
}

} // namespace varnelo
