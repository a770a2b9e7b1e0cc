#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

// Case and accent folding of single characters, answered by Qt's own Unicode data:
// the compatibility decomposition of a character with its combining marks dropped,
// then case-folded. The answers for the first 0x3000 code points are asked once and
// kept, so that folding a name costs a lookup per character.
class AccentFolder {
public:
    static const AccentFolder& instance();

    // Appends the folded form of text to out (which may become longer or shorter than text).
    void append(QStringView text, QString& out) const;
    void append(QStringView text, std::u16string& out) const;
    QString fold(QStringView text) const;

private:
    AccentFolder();
    template <typename Out>
    void appendTo(QStringView text, Out& out) const;

    struct Entry {
        char16_t chars[3]{};
        unsigned char size{0};
        bool cached{false};
    };
    static constexpr char16_t kCachedLimit = 0x3000;
    std::vector<Entry> table_;
};
