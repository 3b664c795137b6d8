#pragma once

namespace varnelo {

class BiometricService;
class Clock;
class FilePicker;
class LoginCallbackChannel;
class SecureStore;
class UrlLauncher;
class WindowManager;

// The machine's services, handed to whatever needs them at construction.
struct Platform {
    SecureStore &secureStore;
    UrlLauncher &urlLauncher;
    WindowManager &windowManager;
    FilePicker &filePicker;
    Clock &clock;
    BiometricService &biometrics;
    LoginCallbackChannel &loginCallbacks;
};

} // namespace varnelo
