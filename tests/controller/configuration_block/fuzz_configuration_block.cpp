// Fuzz entry point for a configuration block received from the device: whatever the bytes, the
// checks do not crash, an accepted block decodes and encodes back to the same slots, and every
// text read from it fits a field again unchanged.
#include "protocol/configuration_block.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace kolix::protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const BlockCheck check = checkConfigurationBlock(input);
    if (check == BlockCheck::InvalidSize) {
        if (input.size() == kConfigurationBlockSize) {
            std::abort();
        }
        // Short and long chunks are what the link hands over in a shifted stream; the readers
        // must still stay inside the bytes they were given.
        (void)readTextField(input, 0);
        (void)unsignedIntSlot(input, 82);
        return 0;
    }

    const ConfigurationImage image = decodeConfigurationBlock(input);
    std::array<QString, kNameAndUnitFields> texts;
    for (int j = 0; j < kNameAndUnitFields; ++j) {
        texts[size_t(j)] = readTextField(input, j);
        if (texts[size_t(j)].size() > kTextFieldUnits) {
            std::abort();
        }
        const QByteArray field = textFieldBytes(texts[size_t(j)]);
        if (field.size() != kTextFieldBytes ||
            readTextField(QByteArray(kTextRegionOffset, '\0') + field, 0) != texts[size_t(j)]) {
            std::abort();
        }
    }
    const QByteArray again = encodeConfigurationBlock(image, texts);
    if (again.size() != kConfigurationBlockSize ||
        std::memcmp(again.constData(), input.constData(), kTextRegionOffset) != 0) {
        std::abort();
    }
    if (check == BlockCheck::Accepted && checkConfigurationBlock(again) != BlockCheck::Accepted) {
        std::abort();
    }
    return 0;
}
