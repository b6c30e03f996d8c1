// Our tilt sensor library on Linux: the accelerometer, read in a thread of its own a few tens of
// times a second, is the device's tilt sensor. A reading holds the pitch; the gesture that starts
// and ends tilt scrolling is posted to the launcher's window as WM_TILT. Without an accelerometer
// nothing is opened.
//
// TARVEL_IIO_ROOT names another folder of IIO devices than sysfs' (tests make one);
// TARVEL_TILT_HOLD_MS shortens how long the gesture holds (tests again). The launcher's value
// "Tilt" turns tilt off when it is there and does not begin with 1: the library then opens nothing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "devices/sensor/accelerometer.h"
#include "devices/sensor/tilt_gesture.h"
#include "win32.h"

#define DEVICE_EXPORT __attribute__((visibility("default")))

#define WM_TILT_MESSAGE 0x04D1
#define TILT_START_WPARAM 0x5100
#define TILT_STOP_WPARAM 0x0001
#define LAUNCHER_WINDOW_CLASS TEXT("Tarvel")
#define READ_PERIOD_MS 33
#define IIO_DEVICES "/sys/bus/iio/devices"
#define LAUNCHER_KEY TEXT("Software\\Morvane\\Tarvel")
#define TILT_VALUE TEXT("Tilt")

namespace {

struct TiltSensor {
    Accelerometer accelerometer;
    TiltGesture gesture;
    std::atomic<long> angle{0};
    HWND launcher = nullptr;
    std::thread reader;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
};

// Opened and closed on the window's thread; the reader thread only reads it.
TiltSensor* sensor = nullptr;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t HoldMs() {
    const char* text = std::getenv("TARVEL_TILT_HOLD_MS");
    if (text == nullptr || *text == '\0') return TILT_HOLD_MS;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value <= 10000 ? value : TILT_HOLD_MS;
}

// Missing, the value leaves tilt on; a text is a flag as the launcher's options are, a number is on
// unless 0.
bool TiltWanted() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, LAUNCHER_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    BYTE data[512] = {};
    DWORD type = 0, size = sizeof(data) - sizeof(WCHAR);
    LONG read = RegQueryValueExW(key, TILT_VALUE, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) return true;
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number;
        std::memcpy(&number, data, sizeof(number));
        return number != 0;
    }
    if (type == REG_SZ) {
        WCHAR first;
        std::memcpy(&first, data, sizeof(first));
        return first == '1';
    }
    return true;
}

void Tell(TiltSensor* tilt, TiltEvent event) {
    if (tilt->launcher == nullptr || !IsWindow(tilt->launcher))
        tilt->launcher = FindWindowW(LAUNCHER_WINDOW_CLASS, nullptr);
    if (tilt->launcher == nullptr) return;
    PostMessageW(tilt->launcher, WM_TILT_MESSAGE, event == TiltEvent::Start ? TILT_START_WPARAM : TILT_STOP_WPARAM, 0);
}

void ReadUntilStopped(TiltSensor* tilt) {
    std::unique_lock<std::mutex> guard(tilt->lock);
    while (!tilt->stop) {
        guard.unlock();
        long degrees;
        if (ReadPitch(tilt->accelerometer, &degrees)) {
            tilt->angle.store(degrees);
            TiltEvent event = StepTiltGesture(&tilt->gesture, degrees, NowMs());
            if (event != TiltEvent::None) Tell(tilt, event);
        }
        guard.lock();
        tilt->wake.wait_for(guard, std::chrono::milliseconds(READ_PERIOD_MS), [tilt] { return tilt->stop; });
    }
}

}  // namespace

extern "C" {

DEVICE_EXPORT HANDLE WINAPI HTCSensorOpen(DWORD) {
    if (sensor != nullptr) return static_cast<HANDLE>(sensor);
    if (!TiltWanted()) return nullptr;
    const char* root = std::getenv("TARVEL_IIO_ROOT");
    Accelerometer accelerometer;
    if (!FindAccelerometer(root != nullptr && *root != '\0' ? root : IIO_DEVICES, &accelerometer)) return nullptr;
    sensor = new TiltSensor;
    sensor->accelerometer = accelerometer;
    sensor->gesture = TiltGestureOfHold(HoldMs());
    long degrees;
    if (ReadPitch(accelerometer, &degrees)) sensor->angle.store(degrees);
    sensor->reader = std::thread(ReadUntilStopped, sensor);
    return static_cast<HANDLE>(sensor);
}

DEVICE_EXPORT DWORD WINAPI HTCSensorClose(HANDLE handle) {
    if (sensor == nullptr || handle != static_cast<HANDLE>(sensor)) return 0;
    {
        std::lock_guard<std::mutex> guard(sensor->lock);
        sensor->stop = true;
    }
    sensor->wake.notify_all();
    sensor->reader.join();
    delete sensor;
    sensor = nullptr;
    return 1;
}

// A 20-byte reading; the angle in degrees at byte offset 8.
DEVICE_EXPORT DWORD WINAPI HTCSensorGetDataOutput(HANDLE handle, void* reading) {
    if (sensor == nullptr || handle != static_cast<HANDLE>(sensor) || reading == nullptr) return 0;
    LONG angle = static_cast<LONG>(sensor->angle.load());
    unsigned char bytes[20] = {};
    std::memcpy(bytes + 8, &angle, sizeof(angle));
    std::memcpy(reading, bytes, sizeof(bytes));
    return 1;
}

}  // extern "C"
