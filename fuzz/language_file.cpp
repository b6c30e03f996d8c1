// A language file of any bytes: the settings load, and each string ends inside the loaded text.
#include <cstdlib>

#include "fuzz/support/fuzz_device.h"
#include "shared/settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TempDevice& device = FuzzDevice();
    device.WriteFile("Program Files/Tarvel/english.lng", Bytes(data, size));
    static AppSettings settings;
    LoadAppSettings(&settings);
    const WCHAR* texts[] = {settings.alphabet, settings.officeTitle, settings.multimediaTitle,
                            settings.applicationsTitle, settings.connectionsTitle, settings.systemTitle};
    const WCHAR* begin = settings.languageText;
    const WCHAR* end = begin + LANGUAGE_FILE_LIMIT + 1;
    for (const WCHAR* text : texts) {
        if (text < begin || text >= end) continue;  // a built-in default
        const WCHAR* at = text;
        while (at < end && *at != 0) ++at;
        if (at == end) std::abort();
    }
    return 0;
}
