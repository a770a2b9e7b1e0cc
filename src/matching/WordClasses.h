#pragma once

#include <QStringView>

// The closed classes of words that a name comparison knows by name, as the normalised words
// hold them (NameNormalizer). Every other word (a surname, a trade, a place, a brand) is known
// only by how often it occurs in the records compared.
namespace wordclass {

// A company form: "kft", "bt", "zrt", ..., "szovetkezet", "alapitvany", and the common foreign ones.
bool isCompanyForm(QStringView word);
// The family a word names that names a family or partners of the firm ("estsa" (és Társa),
// "esfiai" (és Fiai), "esfia", "eslanya", "eslanyai", and on their own "tarsa", "testverek",
// "fiai", "fia", "lanya", "utodai"), the same for "és Társa" and "Társa" apart from its "és"
// ("estsa", "tarsa", "tarsai", "tsa" -> "tarsa"; "esfiai", "fiai" -> "fiai"); empty for any other word.
QStringView familyOf(QStringView word);
// A word that joins or introduces the others and names nothing: "es" (és, &), "a", "az", "the",
// "and", "of".
bool isNoiseWord(QStringView word);

} // namespace wordclass
