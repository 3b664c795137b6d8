#pragma once

#include "ui/theme.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace varnelo {

// The assistant's icon on a green-to-amber badge, in the sheet's header.
class AiAssistantBadge : public QWidget {
    Q_OBJECT
public:
    explicit AiAssistantBadge(QWidget *parent = nullptr);
    void setPrimary(const QColor &primary);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_primary;
};

// The round microphone button: the microphone, or a send arrow while recording, growing with the
// latest level.
class AiVoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 64;
    explicit AiVoiceButton(QWidget *parent = nullptr);
    void setPrimary(const QColor &primary, const QColor &onPrimary);
    void setRecording(bool recording, double level);
    bool recording() const { return m_recording; }
    QSize sizeHint() const override { return {kSize + 16, kSize + 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_primary, m_onPrimary;
    bool m_recording = false;
    double m_level = 0;
};

// The latest voice levels as a row of bars.
class AiVoiceWave : public QWidget {
    Q_OBJECT
public:
    explicit AiVoiceWave(QWidget *parent = nullptr);
    void setLevels(const QList<double> &levels);
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {32 * 6, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_levels;
    QColor m_color;
};

// Three pulsing dots and "أفهم أمرك…" while a turn waits for its reply.
class AiThinkingDots : public QWidget {
    Q_OBJECT
public:
    AiThinkingDots(const Theme &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Theme m_theme;
    QVariantAnimation *m_pulse;
};

// Pieces of the conversation.
QLabel *sheetNote(const QString &text, const Theme &theme, const QColor &color, QWidget *parent);
QLabel *sheetHint(const QString &text, const Theme &theme, QWidget *parent);
QPushButton *sheetChip(const QString &text, const Theme &theme, QWidget *parent);
// The user's words, at most `widest` wide.
QWidget *userBubble(const QString &text, const Theme &theme, int widest, QWidget *parent);
QWidget *sheetErrorCard(const QString &text, const Theme &theme, QWidget *parent);
QWidget *replyBox(const QString &text, const Theme &theme, QWidget *parent);
// An amber box with a help icon and the question; its layout (a QVBoxLayout) takes the options.
QWidget *questionBox(const QString &question, const Theme &theme, QWidget *parent);

} // namespace varnelo
