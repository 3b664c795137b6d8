#pragma once

#include "screens/screen_context.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace varnelo {

struct Theme;
class WhatsAppMessageForm;

// One part of an information page: a heading (none for an opening paragraph) and its text, rich
// text whose links (<a href>) open outside the program.
struct InformationSection {
    QString heading;
    QString body;
};
struct InformationText {
    QString title;
    QList<InformationSection> sections;
};
// What each page says (information_texts.cpp).
InformationText informationText(InformationPage page);

// A pushed page of plain reading: the title under a back button, then the sections in a column of
// at most 680 pixels, centred. Back, Esc and Alt+Left close it.
class InformationScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 680;

    InformationScreen(const ScreenContext &context, InformationPage page, QWidget *parent = nullptr);
    QString title() const;
    WhatsAppMessageForm *messageForm() const { return m_messageForm; }

Q_SIGNALS:
    void closeRequested();

private:
    void applyTheme(const Theme &theme);
    void openLink(const QString &link);

    const ScreenContext m_context;
    QToolButton *m_back;
    QLabel *m_title;
    QList<QLabel *> m_headings;
    QList<QLabel *> m_bodies;
    QStringList m_texts; // the bodies as written, before their links are coloured
    WhatsAppMessageForm *m_messageForm = nullptr; // the contact page's, when there is a support number
};

// The page built for the navigator (see ScreenRoutes::informationPage).
QWidget *createInformationScreen(const ScreenContext &context, InformationPage page, QWidget *parent);

} // namespace varnelo
