#pragma once
// Pairs written in batches of the "biztos párok" window, as the journal shows them, for the
// check's findings about them: one the rules now offer to review, two they leave out, a sure
// and a likely one they still offer, and pairs that are no batch's or no longer stored.

#include "support/TestDatabase.h"

namespace checktest {

// The journal table must exist (pairingtest::prepareJournal).
inline void seedBatchPairs(const testsupport::TestDatabase& db)
{
    db.exec(QString::fromUtf8(
        "INSERT INTO partner_3 (kod, nev) VALUES (1, 'Alfa Kft.'), (2, 'Béta Bt.'), "
        "  (3, 'Hajdúsági Mezőgazdasági Szövetkezet'), (5, 'Tiszamenti Vízügyi Igazgatóság Zrt.'), "
        "  (6, 'Győri Villanyszerelő Zrt.'), (7, 'Kovács Pék Bt.'), (8, 'Zalai Erdészeti Kft.'), "
        "  (9, 'Nagy és Társa Fuvarozó Bt.'), (10, 'Kiss és Fia Bt.'), "
        "  (21, 'Debreceni Sütőipari és Kereskedelmi Kft.'), (22, 'Hajdúsági Mezőgazdasági Bt.');"
        "INSERT INTO partner_4 (kod, nev) VALUES (11, 'ALFA KFT'), (12, 'Beta bt'), "
        "  (13, 'HAJDUSAGI MEZOGAZDASAGI SZOVETKEZT'), (16, 'Győri Plusz Villanyszerelő Zrt.'), "
        "  (17, 'Kovacs Pek Zrt'), (18, 'Tiszamenti Vizugyi Igazgatosag Zrt'), (19, 'Nagy Fuvarozo Bt'), "
        "  (20, 'Kiss Bt'), (31, 'Debreceni Sütőipari Kft');"
        "INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) "
        "  SELECT a.kod, a.nev, b.kod, b.nev FROM partner_3 a, partner_4 b "
        "  WHERE (a.kod, b.kod) IN ((1, 11), (3, 13), (6, 16), (7, 17), (8, 18), (9, 19), (2, 12), (21, 31));"
        "INSERT INTO tetel_3 (kod, lang_0000040e, sor2) VALUES (31, 'Csavar M6 10 mm', 'db'), "
        "  (32, 'Csavar M8 hatlapfejű', 'db');"
        "INSERT INTO tetel_4 (kod, lang_0000040e, sor2) VALUES (41, 'CSAVAR M6 10MM', 'db'), "
        "  (42, 'Csavar M10 hatlapfejű', 'db');"
        "INSERT INTO tetel_kodok SELECT a.kod, a.lang_0000040e, a.sor2, b.kod, b.lang_0000040e, b.sor2 "
        "  FROM tetel_3 a, tetel_4 b WHERE (a.kod, b.kod) IN ((31, 41), (32, 42));"
        // One journal row per pair as the window writes them: a batch of five, a pairing alone,
        // a batch of two of which one pair was taken away since, and an item batch of two.
        "INSERT INTO parositas_naplo (munkater, muvelet, beszurt, torolt, koteg) "
        "  SELECT 'partner', 'pair', to_jsonb(m), '[]', k.koteg::uuid FROM partner_kodok m JOIN (VALUES "
        "    (1, '00000000-0000-4000-8000-000000000001'), (3, '00000000-0000-4000-8000-000000000001'), "
        "    (6, '00000000-0000-4000-8000-000000000001'), (7, '00000000-0000-4000-8000-000000000001'), "
        "    (8, '00000000-0000-4000-8000-000000000001'), (9, '00000000-0000-4000-8000-000000000002'), "
        "    (2, '00000000-0000-4000-8000-000000000003')) k(kod, koteg) ON k.kod = m.partner_kod_3;"
        "INSERT INTO parositas_naplo (munkater, muvelet, beszurt, torolt, koteg) VALUES "
        "  ('partner', 'pair', jsonb_build_object('partner_kod_3', 10, 'nev_3', 'Kiss és Fia Bt.', "
        "   'partner_kod_4', 20, 'nev_4', 'Kiss Bt'), '[]', '00000000-0000-4000-8000-000000000003'), "
        "  ('partner', 'undo', '[]', jsonb_build_array(jsonb_build_object('partner_kod_3', 10, 'nev_3', "
        "   'Kiss és Fia Bt.', 'partner_kod_4', 20, 'nev_4', 'Kiss Bt')), '00000000-0000-4000-8000-000000000004');"
        "INSERT INTO parositas_naplo (munkater, muvelet, beszurt, torolt, koteg) "
        "  SELECT 'tetel', 'pair', to_jsonb(m), '[]', '00000000-0000-4000-8000-000000000005' FROM tetel_kodok m;"));
}

} // namespace checktest
