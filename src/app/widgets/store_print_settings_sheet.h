#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace varnelo {

class AppState;
class BusyIndicator;
class FilePicker;
class StoreLogoPreview;
struct Theme;

inline constexpr qsizetype kStoreLogoMaxBytes = 1024 * 1024;

// The store's identity as its printed documents carry it: description, phone, place and logo,
// edited over the state's stored profile. It saves through the state itself and is accepted once
// the save went through; a failed save keeps it open with the reason.
class StorePrintSettingsSheet : public QDialog {
    Q_OBJECT
public:
    StorePrintSettingsSheet(AppState &state, FilePicker &files, const Theme &theme, QWidget *parent = nullptr);

    bool saving() const { return m_saving; }

public Q_SLOTS:
    void reject() override; // not while saving

private:
    void pickLogo();
    void removeLogo();
    QCoro::Task<> save();
    void setSaving(bool on);
    void showLogo();
    void showError(const QString &text);

    AppState &m_state;
    FilePicker &m_files;
    std::optional<QByteArray> m_logo; // what the preview shows
    bool m_logoChanged = false;
    bool m_saving = false;
    StoreLogoPreview *m_preview;
    QPushButton *m_upload;
    QToolButton *m_removeLogo;
    QLineEdit *m_description, *m_phone, *m_country;
    QLabel *m_error;
    QPushButton *m_cancel, *m_save;
    BusyIndicator *m_progress;
};

} // namespace varnelo
