// The structure definitions of every meet and base table.
//
// Each text is the table's definition in the format TableDef reads. Later code relies on every
// table, field and index name here, so they are kept exactly.

#include "store/schema/Schema.h"

namespace wavelo::store::schema {

namespace {
// One line per field (name, type, size with 0 for sized-by-type kinds, J or N). After @INDEXES@
// comes one line per index: its name, then its fields joined by ';'. The first index has no name
// and here lists Nummer alone, the single field flagged J.
constexpr const char* kMeet_abschnitte = R"(Nummer,ftSmallInt,0,J
Datum,ftDate,0,N
Zeit,ftTime,0,N
Titel,ftString,100,N
@INDEXES@
,Nummer
)";
// The flagged key is Nummer. RN-ID is a plain field that the KatID index finds rows by, and that
// rennenX and kategorie use in their own keys. AresExport reads ANummer and Sort as a round's
// session and position, matching the Order index.
constexpr const char* kMeet_rennen = R"(Nummer,ftSmallInt,0,J
RN-ID,ftSmallInt,0,N
ANummer,ftSmallInt,0,N
Sort,ftSmallInt,0,N
Datum,ftDate,0,N
Zeit,ftTime,0,N
Sponsor,ftString,32,N
DiszipID,ftSmallInt,0,N
Geschlecht,ftSmallInt,0,N
Startgeld,ftCurrency,0,N
Reuegeld,ftCurrency,0,N
Reuegeld2,ftCurrency,0,N
Reuegeld3,ftCurrency,0,N
Lauefe,ftSmallInt,0,N
ZeitSumme,ftInteger,0,N
CheckFinal,ftBoolean,0,N
MinAlter,ftSmallInt,0,N
MaxAlter,ftSmallInt,0,N
FinalsChanged,ftBoolean,0,N
@INDEXES@
,Nummer
KatID,RN-ID
Order,ANummer;Sort
Daten,Datum;Zeit;Nummer
Disziplinen,DiszipID;MinAlter;Nummer
)";
// Keyed by RN-ID and RecType, so one race id holds at most one row per RecType. AresExport joins
// it to rennen on RN-ID to collect every round that is not the first one.
constexpr const char* kMeet_rennenX = R"(RN-ID,ftSmallInt,0,J
RecType,ftSmallInt,0,J
ANummer,ftSmallInt,0,N
Sort,ftSmallInt,0,N
Zeit,ftTime,0,N
HHeatCount,ftSmallInt,0,N
Lauefe,ftSmallInt,0,N
ZeitSumme,ftInteger,0,N
@INDEXES@
,RN-ID;RecType
Order,ANummer;Sort
)";
// The key is RN-ID plus Code. The Alter index extends that key with MaxJahr and MinJahr, in that
// order.
constexpr const char* kMeet_kategorie = R"(RN-ID,ftSmallInt,0,J
Code,ftSmallInt,0,J
Geschlecht,ftSmallInt,0,N
MinJahr,ftSmallInt,0,N
MaxJahr,ftSmallInt,0,N
Finals,ftSmallInt,0,N
FinalsEff,ftSmallInt,0,N
ForceFinal,ftBoolean,0,N
HauptLaufNr,ftSmallInt,0,N
ByRgCount,ftSmallInt,0,N
FinalOrder,ftSmallInt,0,N
Limite1,ftInteger,0,N
Limite2,ftInteger,0,N
Limite3,ftInteger,0,N
LimiteOther,ftInteger,0,N
TitelKurz,ftString,60,N
WinnerTitle,ftString,100,N
TitelZeilen,ftMemo,120,N
FinalZeit,ftTime,0,N
Total,ftSmallInt,0,N
@INDEXES@
,RN-ID;Code
Alter,RN-ID;Code;MaxJahr;MinJahr
)";
// ID is auto-incremented and lies outside the three-field key, and the separate Key index finds a
// row by it. AresExport reads the matching rsplit row with a record row's id as REK-ID.
constexpr const char* kMeet_rekord = R"(RN-ID,ftSmallInt,0,J
Code,ftSmallInt,0,J
Sort,ftSmallInt,0,J
ID,ftAutoInc,0,N
RTyp,ftString,5,N
Zeit,ftInteger,0,N
Datum,ftDate,0,N
MName,ftString,100,N
Ort,ftString,50,N
MPoolname,ftString,50,N
MState,ftString,6,N
MNation,ftString,3,N
Name,ftString,50,N
Vorname,ftString,30,N
KlubAbk,ftString,10,N
Jahrgang,ftSmallInt,0,N
Nation,ftString,3,N
@INDEXES@
,RN-ID;Code;Sort
Key,ID
)";
// Thirty split columns, one per row key REK-ID. AresExport reads Split01 to Split30 in order,
// treating position i as the split at (i + 1) × 50 metres.
constexpr const char* kMeet_rsplit = R"(REK-ID,ftSmallInt,0,J
Split01,ftInteger,0,N
Split02,ftInteger,0,N
Split03,ftInteger,0,N
Split04,ftInteger,0,N
Split05,ftInteger,0,N
Split06,ftInteger,0,N
Split07,ftInteger,0,N
Split08,ftInteger,0,N
Split09,ftInteger,0,N
Split10,ftInteger,0,N
Split11,ftInteger,0,N
Split12,ftInteger,0,N
Split13,ftInteger,0,N
Split14,ftInteger,0,N
Split15,ftInteger,0,N
Split16,ftInteger,0,N
Split17,ftInteger,0,N
Split18,ftInteger,0,N
Split19,ftInteger,0,N
Split20,ftInteger,0,N
Split21,ftInteger,0,N
Split22,ftInteger,0,N
Split23,ftInteger,0,N
Split24,ftInteger,0,N
Split25,ftInteger,0,N
Split26,ftInteger,0,N
Split27,ftInteger,0,N
Split28,ftInteger,0,N
Split29,ftInteger,0,N
Split30,ftInteger,0,N
@INDEXES@
,REK-ID
)";
// Same text as the base table schwimmer further down. Changing one without the other gives the
// meet and base swimmer tables different structures.
constexpr const char* kMeet_schwimmer = R"(SW-ID,ftInteger,0,J
Name,ftString,60,N
Vorname,ftString,30,N
Birthdate,ftDate,0,N
Jahrgang,ftInteger,0,N
Geschlecht,ftSmallInt,0,N
KlubAbk,ftString,6,N
Nation,ftString,3,N
LizNum,ftString,15,N
QuebecCle,ftString,5,N
Memo,ftMemo,120,N
IstStaffel,ftBoolean,0,N
HasVerwarnung,ftBoolean,0,N
AcType,ftString,6,N
AcZones,ftString,100,N
@INDEXES@
,SW-ID
Namen,Name;Vorname
Vornamen,Vorname;Name
Vereine,KlubAbk;Name;Vorname
VereineV,KlubAbk;Vorname;Name
Lizenzen,LizNum
Alter,Birthdate
Nationen,Nation
)";
// The four J fields make up the unnamed key. The Startliste index (Nummer, RecType, Lauf, Bahn)
// matches the order in which AresExport lists start lines for one event, and the heat queries in
// Schema.h filter on Nummer and RecType as well.
constexpr const char* kMeet_meldung = R"(SW-ID,ftInteger,0,J
Nummer,ftSmallInt,0,J
RecType,ftSmallInt,0,J
KatCode,ftSmallInt,0,J
Lauf,ftSmallInt,0,N
IstVM,ftBoolean,0,N
RiZeit,ftInteger,0,N
Bahn,ftSmallInt,0,N
Zeit,ftInteger,0,N
SortCode,ftSmallInt,0,N
IstZielRicht,ftBoolean,0,N
Rang,ftSmallInt,0,N
DispRang,ftSmallInt,0,N
Reuegeld,ftSmallInt,0,N
MReuegeld,ftSmallInt,0,N
Punkte,ftInteger,0,N
@INDEXES@
,SW-ID;Nummer;RecType;KatCode
Richtzeit,Nummer;RecType;RiZeit
Startliste,Nummer;RecType;Lauf;Bahn
Zeiten,Nummer;KatCode;RecType;SortCode;Zeit
Rangliste,Nummer;KatCode;RecType;Rang
)";
// Same four-field key as meldung, so each entry row has at most one result row. SwID01 to SwID10
// hold the swimmer ids of up to ten relay legs, which AresExport reads in column order as leg
// positions 1 to 10.
constexpr const char* kMeet_resultate = R"(SW-ID,ftInteger,0,J
Nummer,ftSmallInt,0,J
RecType,ftSmallInt,0,J
KatCode,ftSmallInt,0,J
Kommentar,ftMemo,120,N
Split01,ftInteger,0,N
Split02,ftInteger,0,N
Split03,ftInteger,0,N
Split04,ftInteger,0,N
Split05,ftInteger,0,N
Split06,ftInteger,0,N
Split07,ftInteger,0,N
Split08,ftInteger,0,N
Split09,ftInteger,0,N
Split10,ftInteger,0,N
Split11,ftInteger,0,N
Split12,ftInteger,0,N
Split13,ftInteger,0,N
Split14,ftInteger,0,N
Split15,ftInteger,0,N
Split16,ftInteger,0,N
Split17,ftInteger,0,N
Split18,ftInteger,0,N
Split19,ftInteger,0,N
Split20,ftInteger,0,N
Split21,ftInteger,0,N
Split22,ftInteger,0,N
Split23,ftInteger,0,N
Split24,ftInteger,0,N
Split25,ftInteger,0,N
Split26,ftInteger,0,N
Split27,ftInteger,0,N
Split28,ftInteger,0,N
Split29,ftInteger,0,N
Split30,ftInteger,0,N
SwID01,ftInteger,0,N
SwID02,ftInteger,0,N
SwID03,ftInteger,0,N
SwID04,ftInteger,0,N
SwID05,ftInteger,0,N
SwID06,ftInteger,0,N
SwID07,ftInteger,0,N
SwID08,ftInteger,0,N
SwID09,ftInteger,0,N
SwID10,ftInteger,0,N
Abloes01,ftString,4,N
Abloes02,ftString,4,N
Abloes03,ftString,4,N
Abloes04,ftString,4,N
Abloes05,ftString,4,N
Abloes06,ftString,4,N
Abloes07,ftString,4,N
Abloes08,ftString,4,N
Abloes09,ftString,4,N
Abloes10,ftString,4,N
@INDEXES@
,SW-ID;Nummer;RecType;KatCode
)";
// Same text as the base table adressen further down.
constexpr const char* kMeet_adressen = R"(AD-ID,ftInteger,0,J
Name,ftString,40,N
Strasse,ftString,40,N
Strasse2,ftString,40,N
PLZ,ftString,15,N
Ort,ftString,30,N
State,ftString,4,N
TelefonP,ftString,20,N
TelefonG,ftString,20,N
Telefax,ftString,20,N
E-Mail,ftString,60,N
@INDEXES@
,AD-ID
)";
// One row per club, keyed by a six-character KlubAbk, the same size as KlubAbk in schwimmer and
// klub.
constexpr const char* kMeet_statistik = R"(KlubAbk,ftString,6,J
Schwimmer0,ftInteger,0,N
Schwimmer1,ftInteger,0,N
Einzel0,ftSmallInt,0,N
Einzel1,ftSmallInt,0,N
Staffel0,ftSmallInt,0,N
Staffel1,ftSmallInt,0,N
Startgeld,ftCurrency,0,N
Reuegeld,ftCurrency,0,N
ELizMarken,ftSmallInt,0,N
SLizMarken,ftSmallInt,0,N
KontaktAdr,ftInteger,0,N
MSChefAdr,ftInteger,0,N
HasMeldungen,ftBoolean,0,N
@INDEXES@
,KlubAbk
)";
// Keyed by a one-character MK-ID, which mkref also uses, with eight numbered Rennen and Titel
// pairs per row.
constexpr const char* kMeet_mkstruc = R"(MK-ID,ftString,1,J
Bezeichnung,ftString,30,N
SumType,ftSmallInt,0,N
FinalSumType,ftSmallInt,0,N
ZuschlagP,ftSmallInt,0,N
ZuschlagF,ftSmallInt,0,N
Disq2FullDisq,ftBoolean,0,N
MinResults,ftSmallInt,0,N
RankAll,ftBoolean,0,N
LastCalc,ftSmallInt,0,N
KatRn,ftSmallInt,0,N
Titel,ftString,60,N
Rennen1,ftSmallInt,0,N
Titel1,ftString,15,N
Rennen2,ftSmallInt,0,N
Titel2,ftString,15,N
Rennen3,ftSmallInt,0,N
Titel3,ftString,15,N
Rennen4,ftSmallInt,0,N
Titel4,ftString,15,N
Rennen5,ftSmallInt,0,N
Titel5,ftString,15,N
Rennen6,ftSmallInt,0,N
Titel6,ftString,15,N
Rennen7,ftSmallInt,0,N
Titel7,ftString,15,N
Rennen8,ftSmallInt,0,N
Titel8,ftString,15,N
@INDEXES@
,MK-ID
)";
// One row per swimmer and MK-ID. The Rangliste index orders the rows of one MK-ID by KatCode,
// SortCode, ResCount and Summe.
constexpr const char* kMeet_mkref = R"(SW-ID,ftInteger,0,J
MK-ID,ftString,1,J
Summe,ftInteger,0,N
KatCode,ftSmallInt,0,N
SortCode,ftSmallInt,0,N
Rang,ftSmallInt,0,N
ResCount,ftSmallInt,0,N
@INDEXES@
,SW-ID;MK-ID
MKID,MK-ID
Rangliste,MK-ID;KatCode;SortCode;ResCount;Summe
)";
// Listed as optional in meetTables. VM-ID is auto-incremented, and Id01 to Id28 give room for 28
// ids per team row.
constexpr const char* kMeet_vmteam = R"(KlubAbk,ftString,6,N
Geschlecht,ftSmallInt,0,N
TeamNr,ftSmallInt,0,N
VM-ID,ftAutoInc,0,N
Lauf,ftSmallInt,0,N
Startbahn,ftSmallInt,0,N
Id01,ftInteger,0,N
Id02,ftInteger,0,N
Id03,ftInteger,0,N
Id04,ftInteger,0,N
Id05,ftInteger,0,N
Id06,ftInteger,0,N
Id07,ftInteger,0,N
Id08,ftInteger,0,N
Id09,ftInteger,0,N
Id10,ftInteger,0,N
Id11,ftInteger,0,N
Id12,ftInteger,0,N
Id13,ftInteger,0,N
Id14,ftInteger,0,N
Id15,ftInteger,0,N
Id16,ftInteger,0,N
Id17,ftInteger,0,N
Id18,ftInteger,0,N
Id19,ftInteger,0,N
Id20,ftInteger,0,N
Id21,ftInteger,0,N
Id22,ftInteger,0,N
Id23,ftInteger,0,N
Id24,ftInteger,0,N
Id25,ftInteger,0,N
Id26,ftInteger,0,N
Id27,ftInteger,0,N
Id28,ftInteger,0,N
Total,ftSmallInt,0,N
Anzahl,ftSmallInt,0,N
@INDEXES@
,KlubAbk;Geschlecht;TeamNr
Punkte,Geschlecht;Total
Startliste,Geschlecht;Lauf;Startbahn
)";
// Optional table whose six-character Id has the same size as AcType in schwimmer.
constexpr const char* kMeet_acZone = R"(Id,ftString,6,J
Bezeichnung,ftString,30,N
@INDEXES@
,Id
)";
// Optional table. Its Zones field has the same size of 100 as AcZones in schwimmer.
constexpr const char* kMeet_acType = R"(Id,ftString,6,J
Bezeichnung,ftString,30,N
Zones,ftString,100,N
@INDEXES@
,Id
)";
// Distanz, Faktor and Lage are the fields AresExport reaches through disciplineCodes. The
// Disziplinen index sorts by Faktor first, then Lage, then Distanz.
constexpr const char* kBase_disziplin = R"(ID,ftSmallInt,0,J
Bezeichnung,ftString,40,N
Faktor,ftSmallInt,0,N
Distanz,ftSmallInt,0,N
Lage,ftSmallInt,0,N
SSCHV,ftSmallInt,0,N
Malus,ftSmallInt,0,N
@INDEXES@
,ID
Disziplinen,Faktor;Lage;Distanz
)";
// Region is the text AresExport reads as a club's abbreviation when that option is chosen. The
// Nationen index groups clubs by Nation and then Region.
constexpr const char* kBase_klub = R"(KlubAbk,ftString,6,J
Name60,ftString,60,N
Name30,ftString,30,N
AbkLang,ftString,15,N
Region,ftString,6,N
Nation,ftString,3,N
KlubType,ftSmallInt,0,N
MainAdr,ftInteger,0,N
@INDEXES@
,KlubAbk
Namen,Name60
Nationen,Nation;Region;KlubAbk
)";
// Same text as adressen in the meet list; the two are told apart only by which list a lookup
// searches.
constexpr const char* kBase_adressen = R"(AD-ID,ftInteger,0,J
Name,ftString,40,N
Strasse,ftString,40,N
Strasse2,ftString,40,N
PLZ,ftString,15,N
Ort,ftString,30,N
State,ftString,4,N
TelefonP,ftString,20,N
TelefonG,ftString,20,N
Telefax,ftString,20,N
E-Mail,ftString,60,N
@INDEXES@
,AD-ID
)";
// Same text as the meet table schwimmer, indexes included.
constexpr const char* kBase_schwimmer = R"(SW-ID,ftInteger,0,J
Name,ftString,60,N
Vorname,ftString,30,N
Birthdate,ftDate,0,N
Jahrgang,ftInteger,0,N
Geschlecht,ftSmallInt,0,N
KlubAbk,ftString,6,N
Nation,ftString,3,N
LizNum,ftString,15,N
QuebecCle,ftString,5,N
Memo,ftMemo,120,N
IstStaffel,ftBoolean,0,N
HasVerwarnung,ftBoolean,0,N
AcType,ftString,6,N
AcZones,ftString,100,N
@INDEXES@
,SW-ID
Namen,Name;Vorname
Vornamen,Vorname;Name
Vereine,KlubAbk;Name;Vorname
VereineV,KlubAbk;Vorname;Name
Lizenzen,LizNum
Alter,Birthdate
Nationen,Nation
)";
} // namespace

// The list is built once, on the first call, and is never modified afterwards. cachedDefinition
// keys its cache by entry addresses, so those addresses stay fixed for the life of the program.
const std::vector<TableSpec>& meetTables() {
    // Only the last three entries are optional; all others have optional set to false.
    static const std::vector<TableSpec> tables = {
        {"abschnitte", "TblAbschn", kMeet_abschnitte, false},
        {"rennen", "TblRenn", kMeet_rennen, false},
        {"rennenX", "TblRennX", kMeet_rennenX, false},
        {"kategorie", "TblKat", kMeet_kategorie, false},
        {"rekord", "TblRekord", kMeet_rekord, false},
        {"rsplit", "TblRSplit", kMeet_rsplit, false},
        {"schwimmer", "TblSwim", kMeet_schwimmer, false},
        {"meldung", "TblMeld", kMeet_meldung, false},
        {"resultate", "TblRes", kMeet_resultate, false},
        {"adressen", "TblMeAdr", kMeet_adressen, false},
        {"statistik", "TblStat", kMeet_statistik, false},
        {"mkstruc", "TblMkStruc", kMeet_mkstruc, false},
        {"mkref", "TblMkRef", kMeet_mkref, false},
        {"vmteam", "TblVmTeam", kMeet_vmteam, true},
        {"acZone", "TblAcZone", kMeet_acZone, true},
        {"acType", "TblAcType", kMeet_acType, true},
    };
    return tables;
}

// Base counterpart of meetTables. The names adressen and schwimmer also occur in the meet list,
// with other component names, so baseDefinition and meetDefinition never mix them up.
const std::vector<TableSpec>& baseTables() {
    static const std::vector<TableSpec> tables = {
        {"disziplin", "TblDiszip", kBase_disziplin, false},
        {"klub", "TblKlub", kBase_klub, false},
        {"adressen", "TblAdr", kBase_adressen, false},
        {"schwimmer", "TblOrgSwim", kBase_schwimmer, false},
    };
    return tables;
}

} // namespace wavelo::store::schema
