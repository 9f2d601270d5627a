/*
 * Checks the text form of table definitions: field lines of name, type, size and a J/N flag, then
 * index lines after @INDEXES@, where an empty name marks the primary key. It covers validation
 * messages, default and explicit index options, the round trip through toText, syntax errors that
 * name their line, and the built-in meet and base schema.
 */
#include "store/engine/TableDef.h"
#include "store/schema/Schema.h"

#include <gtest/gtest.h>

using namespace wavelo::store;

// Each text breaks one rule and must produce exactly the message given. nummer counts as a
// duplicate of Nummer, so field names compare without case. ftMemo allows sizes up to 240, while
// ftString allows up to 255.
TEST(TableDef, ValidationMessagesInTheirOrder) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"@INDEXES@\n,Nummer\n", "No fields"},
        {"Nummer,ftSmallInt,0,J\n@INDEXES@\n", "No primary key"},
        {"Nummer,ftSmallInt,0,J\n@INDEXES@\n,\n", "No primary key"},
        {"Nummer,ftSmallInt,0,J\nA,ftString,5,N\nnummer,ftInteger,0,N\n@INDEXES@\n,Nummer\n",
         "Field2:  Double Fieldname"},
        {"Nummer,ftSmallInt,2,J\n@INDEXES@\n,Nummer\n", "Nummer:  Fieldsize must be 0"},
        {"Nummer,ftSmallInt,0,J\nT,ftString,0,N\n@INDEXES@\n,Nummer\n", "T:  Fieldsize must be 1-255"},
        {"Nummer,ftSmallInt,0,J\nT,ftString,256,N\n@INDEXES@\n,Nummer\n", "T:  Fieldsize must be 1-255"},
        {"Nummer,ftSmallInt,0,J\nM,ftMemo,241,N\n@INDEXES@\n,Nummer\n", "M:  Fieldsize must be 1-240"},
        {"Nummer,ftSmallInt,0,J\nB,ftBoolean,1,N\n@INDEXES@\n,Nummer\n", "B:  Fieldsize must be 0"},
        {"A,ftSmallInt,0,J\nNummer,ftSmallInt,0,J\n@INDEXES@\n,Nummer\n", "Fields for Primary-Key must be first"},
        {"Nummer,ftSmallInt,0,J\nA,ftSmallInt,0,N\n@INDEXES@\n,Nummer\nA,A\n", "A:  Double Index-/Fieldname"},
        {"Nummer,ftSmallInt,0,J\nA,ftSmallInt,0,N\n@INDEXES@\n,Nummer\nIx,A\nix,A\n", "ix:  Double Index-/Fieldname"},
        {"Nummer,ftSmallInt,0,J\nA,ftSmallInt,0,N\n@INDEXES@\n,Nummer\nIx,A;B\n", "Ix:  undefined Field"},
    };
    for (const auto& c : cases) {
        auto def = TableDef::fromText(c.text);
        ASSERT_FALSE(def.ok()) << c.text;
        EXPECT_EQ(def.error().message, c.message) << c.text;
    }
}

// The primary line comes second here and still becomes the primary index, which is unique. An
// index given no options on a string field comes out case-insensitive and not unique. Options
// given explicitly replace that default, as Exact shows.
TEST(TableDef, PrimaryLineAndDefaultIndexOptions) {
    auto def = TableDef::fromText("Nummer,ftSmallInt,0,J\nName,ftString,30,N\n@INDEXES@\nByName,Name\n,Nummer\n"
                                  "Exact,Name;Nummer,ixUnique ixDescending\n");
    ASSERT_TRUE(def.ok()) << def.error().text();
    ASSERT_NE(def->primary(), nullptr);
    EXPECT_EQ(def->primary()->fields, std::vector<std::string>{"Nummer"});
    EXPECT_TRUE(def->primary()->unique);
    const IndexDef* byName = def->index("ByName");
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->caseInsensitive);
    EXPECT_FALSE(byName->unique);
    const IndexDef* exact = def->index("Exact");
    EXPECT_TRUE(exact->unique && exact->descending && !exact->caseInsensitive);
    // The text form reads back to the same definition.
    auto again = TableDef::fromText(def->toText());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->fields, def->fields);
    EXPECT_EQ(again->indexes, def->indexes);
}

TEST(TableDef, SyntaxErrorsNameTheLine) {
    auto def = TableDef::parse("Nummer,ftSmallInt,0,J\nX,ftFloat,0,N\n");
    ASSERT_FALSE(def.ok());
    EXPECT_EQ(def.error().where, "definition line 2");
}

// Every built-in definition must parse without throwing. checkedDefinition throws StructError for
// a definition with no fields. The field counts of meldung, resultate and vmteam are pinned, so
// any change to those schemas shows up here.
TEST(Schema, EveryBuiltInDefinitionIsValid) {
    for (const auto& spec : schema::meetTables())
        EXPECT_NO_THROW(schema::meetDefinition(spec.name)) << spec.name;
    for (const auto& spec : schema::baseTables())
        EXPECT_NO_THROW(schema::baseDefinition(spec.name)) << spec.name;
    EXPECT_THROW(schema::checkedDefinition("broken", "@INDEXES@\n"), schema::StructError);
    const TableDef& meld = schema::meetDefinition("meldung");
    EXPECT_EQ(meld.fields.size(), 16u); // with the points of the row (Punkte)
    EXPECT_EQ(meld.index("Startliste")->fields, (std::vector<std::string>{"Nummer", "RecType", "Lauf", "Bahn"}));
    EXPECT_EQ(schema::meetDefinition("resultate").fields.size(), 55u);
    EXPECT_EQ(schema::meetDefinition("vmteam").fields.size(), 36u);
}
