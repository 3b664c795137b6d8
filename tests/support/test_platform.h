#pragma once

#include "platform/login_callback_host.h"
#include "platform/platform.h"
#include "platform/window_manager.h"
#include "support/fake_biometric_service.h"
#include "support/scripted_file_picker.h"
#include "support/state_fixture.h"
#include "support/stepping_clock.h"

namespace varnelo::test {

// The machine's services as tests play them, over the secure store the state was built with.
struct TestPlatform {
    explicit TestPlatform(SecureStore &store) : secureStore(store) { }

    SecureStore &secureStore;
    RecordingUrlLauncher launcher;
    ScriptedFilePicker files;
    QtWindowManager windows;
    SteppingClock clock;
    FakeBiometricService biometrics;
    LoginCallbackHost loginCallbacks; // not serving: tests hand it callbacks through receive()

    Platform platform() { return Platform{secureStore, launcher, windows, files, clock, biometrics, loginCallbacks}; }
};

} // namespace varnelo::test
