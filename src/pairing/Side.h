#pragma once

#include <QString>

// The two sides of a pairing, numbered as the mapping tables' columns are (kod_3, kod_4).
enum class Side { Billing = 3, Logistics = 4 };

constexpr int sideNumber(Side side)
{
    return static_cast<int>(side);
}
constexpr Side otherSide(Side side)
{
    return side == Side::Billing ? Side::Logistics : Side::Billing;
}
inline constexpr Side kBothSides[] = {Side::Billing, Side::Logistics};

// How the operator's messages name a record of the side: "a(z) 12 kódú számlázó rekord".
inline QString sideWord(Side side)
{
    return side == Side::Billing ? QStringLiteral("számlázó") : QStringLiteral("logisztikai");
}
