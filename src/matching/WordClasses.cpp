#include "matching/WordClasses.h"

#include <algorithm>
#include <array>

namespace {

template <std::size_t N>
bool among(const std::array<QStringView, N>& words, QStringView word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

bool wordclass::isCompanyForm(QStringView word)
{
    static constexpr std::array<QStringView, 23> forms{u"kft",
                                                       u"bt",
                                                       u"zrt",
                                                       u"nyrt",
                                                       u"kkt",
                                                       u"rt",
                                                       u"kht",
                                                       u"nonprofit",
                                                       u"ev",
                                                       u"szovetkezet",
                                                       u"termeloszovetkezet",
                                                       u"alapitvany",
                                                       u"egyesulet",
                                                       u"inc",
                                                       u"ltd",
                                                       u"llc",
                                                       u"corp",
                                                       u"co",
                                                       u"gmbh",
                                                       u"ag",
                                                       u"sa",
                                                       u"srl",
                                                       u"plc"};
    return among(forms, word);
}

QStringView wordclass::familyOf(QStringView word)
{
    struct Entry {
        QStringView word;
        QStringView family;
    };
    static constexpr std::array<Entry, 17> families{{{u"estsa", u"tarsa"},
                                                     {u"tarsa", u"tarsa"},
                                                     {u"tarsai", u"tarsa"},
                                                     {u"tsa", u"tarsa"},
                                                     {u"esfiai", u"fiai"},
                                                     {u"fiai", u"fiai"},
                                                     {u"esfia", u"fia"},
                                                     {u"fia", u"fia"},
                                                     {u"eslanya", u"lanya"},
                                                     {u"lanya", u"lanya"},
                                                     {u"eslanyai", u"lanyai"},
                                                     {u"lanyai", u"lanyai"},
                                                     {u"testverek", u"testverek"},
                                                     {u"testver", u"testverek"},
                                                     {u"utodai", u"utodai"},
                                                     {u"utoda", u"utoda"},
                                                     {u"utodja", u"utoda"}}};
    for (const Entry& e : families) {
        if (e.word == word) return e.family;
    }
    return {};
}

bool wordclass::isNoiseWord(QStringView word)
{
    static constexpr std::array<QStringView, 6> noise{u"es", u"a", u"az", u"the", u"and", u"of"};
    return among(noise, word);
}
