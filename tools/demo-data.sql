-- Demo data for the pairing tool: partners and items of both source systems, some of them
-- already paired, some mapping rows with one side missing.
--
-- Loaded by tools/demo.sh and the end-to-end test into "Veltaplexum_egyesit_Data":
--   tools/pg-server.sh psql DIR -v ON_ERROR_STOP=1 -q -f tools/demo-data.sql
-- It replaces whatever the six tables hold. The same seed gives the same rows on every run.
--
-- The same real partner or item appears on both sides under a differently spelled name:
-- the billing side ("_3") writes legal forms as "Kft.", "Bt.", "Zrt.", the logistics side ("_4")
-- as "KFT", "kft", "Bt", sometimes in capitals, with "és Tsa." for "és Társa" or with the
-- seat's town appended; item names lose their brand to the front, get abbreviated or
-- capitalised, and units are written "darab", "liter", "csom." and the like.
-- Every text is representable in Windows-1250, the tool's client encoding.
--
-- Records per side: 3000 partners and 3000 items. Entities 1..600 exist only on the billing
-- side, 601..3000 on both sides, 3001..3600 only on the logistics side.

\set ON_ERROR_STOP on
SET client_min_messages = warning;
SET ROLE "Veltaplexum_egyesit_User";

BEGIN;

TRUNCATE partner_3, partner_4, partner_kodok, tetel_3, tetel_4, tetel_kodok;

SELECT setseed(0.1947) \gset

-- ---- word lists ---------------------------------------------------------------------------

CREATE TEMP TABLE demo_words ON COMMIT DROP AS
SELECT
  ARRAY['Kovács', 'Szabó', 'Tóth', 'Nagy', 'Horváth', 'Varga', 'Kiss', 'Molnár', 'Németh',
        'Farkas', 'Balogh', 'Papp', 'Takács', 'Juhász', 'Lakatos', 'Mészáros', 'Oláh', 'Simon',
        'Rácz', 'Fekete', 'Szűcs', 'Szőke', 'Pőcze', 'Bőszörményi', 'Fűzi', 'Szőllősi', 'Kőváry',
        'Hegedűs', 'Fülöp', 'Lőrincz', 'Ördög', 'Csűrös', 'Bódi', 'Gyűrűs', 'Ökrös', 'Tűzkő',
        'Sütő', 'Kürti', 'Dudás', 'Gál', 'Bíró', 'Kertész', 'Vörös', 'Erdős', 'Szűts', 'Győrffy',
        'Pintér', 'Sárközi', 'Boros', 'Újvári'] AS surname,
  ARRAY['Péter', 'László', 'Zoltán', 'Gábor', 'Ödön', 'Győző', 'Erzsébet', 'Ágnes', 'Lőrinc',
        'Tünde', 'Ildikó', 'Csaba', 'Gyula', 'Előd', 'Jenő', 'Dezső', 'Ernő', 'Kinga', 'Réka',
        'Zsófia', 'Ferenc', 'Ákos', 'Örs', 'Zsuzsanna', 'Gergő', 'Szilárd'] AS firstname,
  ARRAY['Győri', 'Debreceni', 'Szegedi', 'Pécsi', 'Kőszegi', 'Sárvári', 'Mezőkövesdi',
        'Nyíregyházi', 'Székesfehérvári', 'Törökszentmiklósi', 'Őrbottyáni', 'Ürömi',
        'Füzesabonyi', 'Hódmezővásárhelyi', 'Kecskeméti', 'Miskolci', 'Balatonfűzfői',
        'Zalaegerszegi', 'Szombathelyi', 'Veszprémi', 'Tiszaújvárosi', 'Dunaújvárosi',
        'Gödöllői', 'Szentendrei', 'Érdi', 'Kőbányai', 'Hajdúböszörményi',
        'Mosonmagyaróvári', 'Kőröshegyi', 'Bükkszéki'] AS town_adj,
  ARRAY['Győr', 'Debrecen', 'Szeged', 'Pécs', 'Kőszeg', 'Sárvár', 'Mezőkövesd',
        'Nyíregyháza', 'Székesfehérvár', 'Törökszentmiklós', 'Őrbottyán', 'Üröm',
        'Füzesabony', 'Hódmezővásárhely', 'Kecskemét', 'Miskolc', 'Balatonfűzfő',
        'Zalaegerszeg', 'Szombathely', 'Veszprém', 'Tiszaújváros', 'Dunaújváros',
        'Gödöllő', 'Szentendre', 'Érd', 'Budapest', 'Hajdúböszörmény',
        'Mosonmagyaróvár', 'Kőröshegy', 'Bükkszék'] AS town,
  ARRAY['Építőipari', 'Fuvarozó', 'Kereskedelmi', 'Szolgáltató', 'Mezőgazdasági',
        'Fűtéstechnikai', 'Vízszerelő', 'Sütőipari', 'Gyümölcstermesztő', 'Bőrdíszműves',
        'Nyomdaipari', 'Könyvelő', 'Autójavító', 'Hűtőtechnikai', 'Üvegező', 'Tüzép',
        'Szállítmányozási', 'Faipari', 'Fémipari', 'Élelmiszer-kereskedelmi',
        'Ingatlanforgalmazó', 'Számítástechnikai', 'Villanyszerelő', 'Kertépítő', 'Borászati',
        'Tejipari', 'Húsipari', 'Őrző-védő', 'Kőfaragó', 'Műanyagipari', 'Vendéglátó',
        'Takarító', 'Gyógyszer-nagykereskedelmi', 'Bútorgyártó', 'Üzemanyag-kereskedelmi',
        'Csomagolóanyag', 'Vasáru', 'Zöldség-Gyümölcs', 'Nyílászáró', 'Gépkölcsönző'] AS activity,
  ARRAY['Napfény', 'Aranykalász', 'Fűzfa', 'Gyöngyvirág', 'Őszirózsa', 'Tölgyfa', 'Hűség',
        'Csillag', 'Szivárvány', 'Kökény', 'Bükkös', 'Sólyom', 'Fecske', 'Délibáb', 'Rőzse',
        'Kőhíd', 'Szőlőskert', 'Tűzliliom', 'Hóvirág', 'Zöldmező', 'Fűszál', 'Szélrózsa'] AS fantasy,
  -- legal forms, weighted by how common they are
  ARRAY['Kft.', 'Kft.', 'Kft.', 'Kft.', 'Kft.', 'Kft.', 'Kft.', 'Kft.', 'Kft.', 'Kft.', 'Kft.',
        'Bt.', 'Bt.', 'Bt.', 'Bt.', 'Bt.', 'Zrt.', 'Zrt.', 'Kkt.', 'Nyrt.'] AS legal_form,
  ARRAY['Rába', 'Tisza', 'Mecsek', 'Bakony', 'Hajdú', 'Mátra', 'Őrség', 'Kőrös', 'Zala', 'Bükk',
        'Sió', 'Dráva', 'Pannon', 'Alföldi', 'Fűzfői'] AS brand;

-- ---- partners -----------------------------------------------------------------------------

-- Candidate partners in a fixed order; every random() call below runs in that order.
CREATE TEMP TABLE demo_partner_candidate ON COMMIT DROP AS
SELECT c, kind, s1, s2, fn, t, a, fa, f, v4, fv, r_pair, r_zero
FROM (
  SELECT c,
         random() AS kind,
         1 + floor(random() * cardinality(w.surname))::int AS s1,
         1 + floor(random() * cardinality(w.surname))::int AS s2,
         1 + floor(random() * cardinality(w.firstname))::int AS fn,
         1 + floor(random() * cardinality(w.town))::int AS t,
         1 + floor(random() * cardinality(w.activity))::int AS a,
         1 + floor(random() * cardinality(w.fantasy))::int AS fa,
         1 + floor(random() * cardinality(w.legal_form))::int AS f,
         random() AS v4,
         random() AS fv,
         random() AS r_pair,
         random() AS r_zero
  FROM generate_series(1, 5000) AS c, demo_words AS w
  ORDER BY c
) AS drawn
ORDER BY c;

CREATE TEMP TABLE demo_partner_named ON COMMIT DROP AS
SELECT p.c,
       CASE
         WHEN p.kind < 0.30 THEN w.surname[p.s1] || ' ' || w.activity[p.a]
         WHEN p.kind < 0.43 THEN w.surname[p.s1] || ' és Társa'
         WHEN p.kind < 0.66 THEN w.town_adj[p.t] || ' ' || w.activity[p.a]
         WHEN p.kind < 0.82 THEN w.surname[p.s1] || ' ' || w.firstname[p.fn]
         WHEN p.kind < 0.91 AND p.s1 <> p.s2 THEN w.surname[p.s1] || '-' || w.surname[p.s2] || ' ' || w.activity[p.a]
         ELSE w.fantasy[p.fa] || ' ' || w.activity[p.a]
       END AS body,
       CASE WHEN p.kind >= 0.66 AND p.kind < 0.82 THEN 'e.v.' ELSE w.legal_form[p.f] END AS form,
       w.town[p.t] AS seat,
       p.v4, p.fv, p.r_pair, p.r_zero
FROM demo_partner_candidate AS p, demo_words AS w
ORDER BY p.c;

-- The first 3600 distinct names are the real partners.
CREATE TEMP TABLE demo_partner ON COMMIT DROP AS
SELECT row_number() OVER (ORDER BY c)::int AS i, body, form, seat, v4, fv, r_pair, r_zero
FROM (SELECT DISTINCT ON (body, form) * FROM demo_partner_named ORDER BY body, form, c) AS d
ORDER BY c
LIMIT 3600;

-- A few names with apostrophes and percent signs.
UPDATE demo_partner AS p
SET body = s.body, form = s.form
FROM (VALUES (137, 'Rock''n''Roll Vendéglátó', 'Bt.'),
             (777, 'O''Connor Ír Kocsma', 'Kft.'),
             (1203, 'Jack''s Burger Gyorsétterem', 'Kft.'),
             (1555, 'Mama''s Konyha Étkeztetési', 'Bt.'),
             (1999, 'D''Artagnan Borház', 'Kft.'),
             (2345, '100% Bio Zöldség', 'Kft.'),
             (2711, '99% Tiszta Takarító', 'Bt.'),
             (2900, '5% Kedvezmény Áruház', 'Zrt.'),
             (3300, 'Kis ''Gödör'' Kisvendéglő', 'Bt.')) AS s(i, body, form)
WHERE p.i = s.i;

CREATE TEMP TABLE demo_partner_names ON COMMIT DROP AS
SELECT i,
       1000 + i AS kod_3,
       200000 + (i * 7919) % 10007 AS kod_4,
       body || ' ' || form AS nev_3,
       CASE
         WHEN v4 < 0.25 THEN upper(body) || ' ' || upper(replace(form, '.', ''))
         WHEN v4 < 0.55 THEN body || ' ' || vars[1 + floor(fv * cardinality(vars))::int]
         WHEN v4 < 0.70 THEN replace(body, ' és Társa', ' és Tsa.') || ' ' || lower(replace(form, '.', ''))
         WHEN v4 < 0.85 THEN body || ' ' || form || ' ' || seat
         ELSE body || ' ' || form
       END AS nev_4,
       r_pair, r_zero
FROM (
  SELECT *,
         CASE form
           WHEN 'Kft.' THEN ARRAY['KFT', 'kft', 'Kft', 'kft.', 'KFT.']
           WHEN 'Bt.' THEN ARRAY['BT', 'bt', 'Bt', 'bt.']
           WHEN 'Zrt.' THEN ARRAY['ZRT', 'zrt', 'Zrt', 'zrt.']
           WHEN 'Kkt.' THEN ARRAY['KKT', 'kkt', 'Kkt']
           WHEN 'Nyrt.' THEN ARRAY['NYRT', 'Nyrt', 'nyrt.']
           ELSE ARRAY['EV', 'ev.', 'E.V.', 'e. v.']
         END AS vars
  FROM demo_partner
) AS p
ORDER BY i;

INSERT INTO partner_3 (kod, nev)
SELECT kod_3, nev_3 FROM demo_partner_names WHERE i <= 3000 ORDER BY i;

INSERT INTO partner_4 (kod, nev)
SELECT kod_4, nev_4 FROM demo_partner_names WHERE i > 600 ORDER BY kod_4;

-- Mapping rows in the order an operator might have made them: about a fifth of the partners
-- on both sides paired, a few rows naming one side only (the other code 0 or NULL).
INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4)
SELECT CASE WHEN i > 3000 THEN (CASE WHEN r_zero < 0.5 THEN 0 END) ELSE kod_3 END,
       CASE WHEN i > 3000 THEN NULL ELSE nev_3 END,
       CASE WHEN i <= 600 OR r_pair >= 0.20 THEN (CASE WHEN r_zero < 0.5 THEN 0 END) ELSE kod_4 END,
       CASE WHEN i <= 600 OR r_pair >= 0.20 THEN NULL ELSE nev_4 END
FROM demo_partner_names
WHERE (i > 600 AND i <= 3000 AND r_pair < 0.23)
   OR ((i <= 600 OR i > 3000) AND r_pair < 0.08)
ORDER BY i;

-- ---- items --------------------------------------------------------------------------------

CREATE TEMP TABLE demo_product (p int, name text, unit text, sizes text[], quals text[]) ON COMMIT DROP;
INSERT INTO demo_product VALUES
  (1, 'Csavar', 'db', ARRAY['M6x20', 'M8x40', 'M10x60', '4x30', '5x50'], ARRAY['horganyzott', 'rozsdamentes', 'süllyesztett fejű', 'hatlapfejű']),
  (2, 'Alátét', 'db', ARRAY['M6', 'M8', 'M10', 'M12'], ARRAY['horganyzott', 'rugós', 'rozsdamentes']),
  (3, 'Szög', 'kg', ARRAY['40 mm', '60 mm', '80 mm', '100 mm'], ARRAY['dróttüske', 'horganyzott', 'fekete']),
  (4, 'Tejföl', 'db', ARRAY['175 g', '330 g', '450 g', '800 g'], ARRAY['20%', 'light', 'natúr']),
  (5, 'Tej', 'l', ARRAY['1 l', '0,5 l', '2 l'], ARRAY['2,8%', 'laktózmentes', 'dobozos', 'friss']),
  (6, 'Kenyér', 'db', ARRAY['500 g', '1 kg', '750 g'], ARRAY['fehér', 'rozsos', 'teljes kiőrlésű', 'szeletelt']),
  (7, 'Liszt', 'kg', ARRAY['1 kg', '2 kg', '5 kg'], ARRAY['BL55', 'BL80', 'rétesliszt', 'tönköly']),
  (8, 'Étolaj', 'l', ARRAY['1 l', '3 l', '5 l'], ARRAY['napraforgó', 'repce', 'sütőolaj']),
  (9, 'Falfesték', 'l', ARRAY['1 l', '2,5 l', '5 l', '10 l'], ARRAY['fehér', 'törtfehér', 'bézs', 'mosható']),
  (10, 'Hígító', 'l', ARRAY['0,5 l', '1 l', '5 l'], ARRAY['nitro', 'műgyanta', 'szintetikus']),
  (11, 'Villanykábel', 'm', ARRAY['3x1,5 mm2', '3x2,5 mm2', '5x2,5 mm2'], ARRAY['MT', 'NYM-J', 'MBCu']),
  (12, 'PVC cső', 'm', ARRAY['32 mm', '40 mm', '50 mm', '110 mm'], ARRAY['szürke', 'narancs', 'hőálló']),
  (13, 'Fűrészáru', 'm', ARRAY['5x10 cm', '10x10 cm', '2,5x15 cm'], ARRAY['fenyő', 'lucfenyő', 'gyalult', 'impregnált']),
  (14, 'Munkavédelmi kesztyű', 'pár', ARRAY['7-es', '8-as', '9-es', '10-es'], ARRAY['bőr', 'mártott', 'vágásbiztos', 'téli']),
  (15, 'Csempe', 'm2', ARRAY['20x20 cm', '30x60 cm', '25x40 cm'], ARRAY['fehér', 'fényes', 'matt', 'fagyálló']),
  (16, 'Csemperagasztó', 'zsák', ARRAY['5 kg', '25 kg'], ARRAY['flexibilis', 'fagyálló', 'normál']),
  (17, 'Cement', 'zsák', ARRAY['25 kg', '40 kg'], ARRAY['CEM II 32,5', 'CEM I 42,5', 'fehér']),
  (18, 'Szemeteszsák', 'csomag', ARRAY['35 l', '60 l', '120 l'], ARRAY['fekete', 'kék', 'zárószalagos', 'erős']),
  (19, 'Papírtörlő', 'csomag', ARRAY['2 tekercs', '4 tekercs', '8 tekercs'], ARRAY['2 rétegű', '3 rétegű', 'hófehér']),
  (20, 'Mosópor', 'kg', ARRAY['1,5 kg', '3 kg', '6 kg'], ARRAY['color', 'fehér', 'sensitive']),
  (21, 'Szőlőlé', 'l', ARRAY['0,2 l', '1 l', '1,5 l'], ARRAY['fehér', 'piros', 'rozé']),
  (22, 'Őszibarack befőtt', 'db', ARRAY['420 g', '720 g'], ARRAY['felezett', 'kockázott', 'cukormentes']),
  (23, 'Fűszerpaprika', 'csomag', ARRAY['50 g', '100 g', '250 g'], ARRAY['csípős', 'édes', 'csemege', 'füstölt']),
  (24, 'Tűzőgépkapocs', 'doboz', ARRAY['24/6', '26/6', '23/10'], ARRAY['horganyzott', 'réz']),
  (25, 'Ásványvíz', 'karton', ARRAY['6x1,5 l', '12x0,5 l'], ARRAY['szénsavas', 'szénsavmentes', 'enyhe']),
  (26, 'Hűtőfolyadék', 'l', ARRAY['1 l', '5 l'], ARRAY['-35 °C', 'G12', 'koncentrátum']),
  (27, 'Fűnyírókés', 'db', ARRAY['40 cm', '46 cm', '51 cm'], ARRAY['mulcsozó', 'egyenes']),
  (28, 'Gyűrűs csillagkulcs', 'db', ARRAY['8 mm', '10 mm', '13 mm', '17 mm'], ARRAY['króm-vanádium', 'hajlított']),
  (29, 'Szigetelőszalag', 'tekercs', ARRAY['10 m', '20 m'], ARRAY['fekete', 'kék', 'piros', 'sárga-zöld']),
  (30, 'Kávé', 'csomag', ARRAY['250 g', '500 g', '1 kg'], ARRAY['őrölt', 'szemes', 'koffeinmentes']),
  (31, 'Ecet', 'l', ARRAY['1 l'], ARRAY['10%', 'almaecet', 'borecet']),
  (32, 'Sütőpor', 'csomag', ARRAY['12 g', '10x12 g'], ARRAY['foszfátmentes', 'hagyományos']),
  (33, 'Lapradiátor', 'db', ARRAY['600x800 mm', '600x1000 mm', '300x1200 mm'], ARRAY['22K', '11K', '33K']),
  (34, 'Tőzeg', 'zsák', ARRAY['20 l', '50 l', '70 l'], ARRAY['virágföld', 'palántaföld', 'savanyú']),
  (35, 'Kerítésdrót', 'm', ARRAY['1,0 m', '1,2 m', '1,5 m'], ARRAY['horganyzott', 'zöld műanyag bevonatú', 'hegesztett']);

-- Every combination in a fixed order, then a shuffle by the seeded random numbers.
CREATE TEMP TABLE demo_item_combination ON COMMIT DROP AS
SELECT p.name, p.unit, s.size, q.qual, b.brand
FROM demo_product AS p
CROSS JOIN LATERAL unnest(p.sizes) WITH ORDINALITY AS s(size, sn)
CROSS JOIN LATERAL unnest(p.quals) WITH ORDINALITY AS q(qual, qn)
CROSS JOIN LATERAL unnest((SELECT brand FROM demo_words)) WITH ORDINALITY AS b(brand, bn)
ORDER BY p.p, s.sn, q.qn, b.bn;

CREATE TEMP TABLE demo_item_shuffled ON COMMIT DROP AS
SELECT name, unit, size, qual, brand, random() AS r FROM demo_item_combination;

CREATE TEMP TABLE demo_item ON COMMIT DROP AS
SELECT j, name, unit, size, qual, brand,
       random() AS v4, random() AS tv, random() AS r_pair, random() AS r_zero
FROM (SELECT row_number() OVER (ORDER BY r)::int AS j, * FROM demo_item_shuffled) AS x
WHERE j <= 3600
ORDER BY j;

-- A few names with apostrophes.
UPDATE demo_item AS it
SET name = s.name, qual = s.qual, size = s.size, unit = s.unit
FROM (VALUES (211, 'Mama''s paradicsomszósz', 'bazsalikomos', '500 g', 'db'),
             (1024, 'Farmer''s reggeli sonka', 'szeletelt', '200 g', 'csomag'),
             (1717, 'Rock''n''Roll csokoládé', 'étcsokoládé 70%', '100 g', 'db'),
             (2468, 'O''Kelly ír whiskey', '40%', '0,7 l', 'db'),
             (3456, 'Jack''s füstölt szalonna', 'kolozsvári', '1 kg', 'kg')) AS s(j, name, qual, size, unit)
WHERE it.j = s.j;

CREATE TEMP TABLE demo_item_names ON COMMIT DROP AS
SELECT j,
       10000 + j AS kod_3,
       500000 + (j * 7723) % 10009 AS kod_4,
       name || ' ' || qual || ' ' || size || ' ' || brand AS nev_3,
       CASE
         WHEN v4 < 0.25 THEN upper(name || ' ' || qual || ' ' || size || ' ' || brand)
         WHEN v4 < 0.50 THEN brand || ' ' || lower(name) || ' ' || qual || ' ' || size
         WHEN v4 < 0.70 THEN name || ' '
                             || CASE WHEN length(qual) > 6 AND qual ~ '^[[:alpha:]]+$' THEN left(qual, 4) || '.' ELSE qual END
                             || ' ' || size || ' ' || brand
         ELSE name || ' ' || qual || ' ' || size || ' ' || brand
       END AS nev_4,
       unit AS tipus_3,
       (CASE unit
          WHEN 'db' THEN ARRAY['db', 'DB', 'db.', 'darab']
          WHEN 'kg' THEN ARRAY['kg', 'KG', 'kg.']
          WHEN 'l' THEN ARRAY['l', 'liter', 'L']
          WHEN 'm' THEN ARRAY['m', 'fm', 'méter']
          WHEN 'csomag' THEN ARRAY['csomag', 'csom.', 'cs']
          WHEN 'doboz' THEN ARRAY['doboz', 'dob.', 'DOB']
          WHEN 'pár' THEN ARRAY['pár', 'PÁR', 'pár.']
          WHEN 'zsák' THEN ARRAY['zsák', 'zs.', 'ZSÁK']
          WHEN 'm2' THEN ARRAY['m2', 'nm', 'M2']
          WHEN 'tekercs' THEN ARRAY['tekercs', 'tek.', 'TEK']
          WHEN 'karton' THEN ARRAY['karton', 'krt', 'KARTON']
          ELSE ARRAY[unit]
        END)[1 + floor(tv * 3)::int] AS tipus_4_raw,
       r_pair, r_zero
FROM demo_item
ORDER BY j;

INSERT INTO tetel_3 (kod, lang_0000040e, sor2)
SELECT kod_3, nev_3, tipus_3 FROM demo_item_names WHERE j <= 3000 ORDER BY j;

INSERT INTO tetel_4 (kod, lang_0000040e, sor2)
SELECT kod_4, nev_4, coalesce(tipus_4_raw, tipus_3) FROM demo_item_names WHERE j > 600 ORDER BY kod_4;

INSERT INTO tetel_kodok (kod_3, nev_3, tipus_3, kod_4, nev_4, tipus_4)
SELECT CASE WHEN j > 3000 THEN (CASE WHEN r_zero < 0.5 THEN 0 END) ELSE kod_3 END,
       CASE WHEN j > 3000 THEN NULL ELSE nev_3 END,
       CASE WHEN j > 3000 THEN NULL ELSE tipus_3 END,
       CASE WHEN j <= 600 OR r_pair >= 0.25 THEN (CASE WHEN r_zero < 0.5 THEN 0 END) ELSE kod_4 END,
       CASE WHEN j <= 600 OR r_pair >= 0.25 THEN NULL ELSE nev_4 END,
       CASE WHEN j <= 600 OR r_pair >= 0.25 THEN NULL ELSE coalesce(tipus_4_raw, tipus_3) END
FROM demo_item_names
WHERE (j > 600 AND j <= 3000 AND r_pair < 0.28)
   OR ((j <= 600 OR j > 3000) AND r_pair < 0.08)
ORDER BY j;

COMMIT;

ANALYZE partner_3, partner_4, partner_kodok, tetel_3, tetel_4, tetel_kodok;
