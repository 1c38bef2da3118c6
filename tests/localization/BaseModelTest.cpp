/*
 * Loads small CSV texts into a BaseModel table and checks how cells become typed fields, which
 * rows survive and how records are found again. The first line of a text names the columns, the
 * second gives their types, and records follow from the third. Animal supplies one field for each
 * kind of cell, and DescribeFields ties them to column names. The table belongs to the type and
 * not to an instance, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reflection/Registration.h"
#include "localization/BaseModel.h"
#include "support/EngineFixture.h"

using namespace Corvane::Utilities::Collections;

namespace basemodeltest {

// nil is what a cell with an unknown or empty name turns into.
enum class Habitat { nil, Deep_Wood, Meadow };
REGISTER_ENUM(Habitat, "Tests.Habitat") {
    type.Value("nil", Habitat::nil).Value("Deep_Wood", Habitat::Deep_Wood).Value("Meadow", Habitat::Meadow);
}

struct Animal : BaseModel<Animal> {
    std::string name;
    float speed = 0;
    bool shy = false;
    std::int32_t legs = 0;
    // Starts as something other than nil, so a nil after loading shows that the cell was read and
    // not skipped.
    Habitat habitat = Habitat::Meadow;
    std::vector<std::int32_t> sizes;
    std::vector<Habitat> haunts;
    // Counts over all records, including those dropped afterwards, so it can exceed the number of
    // rows in the table.
    static inline int completed = 0;
    void OnCreationComplete() override { ++completed; }
    static void DescribeFields(ModelFields<Animal>& fields) {
        fields.Field("id", &Animal::id)
            .Field("name", &Animal::name)
            .Field("speed", &Animal::speed)
            .Field("shy", &Animal::shy)
            .Field("legs", &Animal::legs)
            .Field("habitat", &Animal::habitat)
            .Field("sizes", &Animal::sizes)
            .Field("haunts", &Animal::haunts);
    }
};

class BaseModelTest : public testsupport::EngineTest {
protected:
    BaseModelTest() {
        Animal::ResetForTests();
        Animal::completed = 0;
    }
    // Resetting here as well keeps the last test's records from reaching other code that uses
    // Animal.
    ~BaseModelTest() override { Animal::ResetForTests(); }
};

TEST_F(BaseModelTest, LoadsTypedColumnsAndIgnoresWhatMatchesNoField) {
    Animal::LoadFromText(
        "id,name,speed,shy,legs,habitat,sizes,haunts,colour\r\n"
        "int,string,float,bool,float,enum,int[],enum[],string\r\n"
        "1,Bear,1.5,true,4,Deep Wood,1;2;3,Meadow;Deep Wood,brown\r\n"
        "2,Fox,fast,True,4,Lake,x;7,,red\n");
    ASSERT_TRUE(Animal::Initialized());
    const Animal* bear = Animal::Find(1);
    ASSERT_NE(bear, nullptr);
    EXPECT_EQ(bear->name, "Bear");
    EXPECT_FLOAT_EQ(bear->speed, 1.5f);
    EXPECT_TRUE(bear->shy);
    // The field keeps its initial 0 although the cell holds 4: the declared column type decides,
    // not the text.
    EXPECT_EQ(bear->legs, 0) << "a float column for an integer field is ignored";
    EXPECT_EQ(bear->habitat, Habitat::Deep_Wood) << "spaces become underscores";
    EXPECT_EQ(bear->sizes, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(bear->haunts, (std::vector<Habitat>{Habitat::Meadow, Habitat::Deep_Wood}));
    const Animal* fox = Animal::Find(2);
    ASSERT_NE(fox, nullptr);
    EXPECT_FLOAT_EQ(fox->speed, -1.0f) << "an unreadable number is -1";
    EXPECT_FALSE(fox->shy) << "only true and TRUE are true";
    EXPECT_EQ(fox->habitat, Habitat::nil) << "an unknown name is nil";
    EXPECT_EQ(fox->sizes, (std::vector<std::int32_t>{-1, 7}));
    // An empty cell yields a list with one nil element, not an empty list.
    EXPECT_EQ(fox->haunts, (std::vector<Habitat>{Habitat::nil}));
    EXPECT_FALSE(Animal::ContainsId(3));
}

TEST_F(BaseModelTest, MalformedRowsAreDroppedAfterTheirCompletionAndDuplicateIdsStopTheLoad) {
    Animal::LoadFromText(
        "id,name\nint,string\n"
        "1,Bear\n"
        "2\n"           // too few cells: dropped, completion still runs
        "1,Impostor\n"  // the same id: the load stops here
        "3,Owl\n");
    // Bear and the short row complete; the duplicate stops the load before its own completion, and
    // Owl is never reached.
    EXPECT_EQ(Animal::completed, 2);
    EXPECT_EQ(Animal::Find(1)->name, "Bear");
    EXPECT_FALSE(Animal::ContainsId(2));
    EXPECT_FALSE(Animal::ContainsId(3));
    EXPECT_TRUE(log.Contains("a second record with id 1 on line 5"));
    Animal::LoadFromText("id\n");
    EXPECT_FALSE(Animal::ContainsId(1)) << "a table without a type line loads nothing";
}

TEST_F(BaseModelTest, AutoIdsCountOnAcrossLoads) {
    // With type auto the cell is ignored and numbering begins at 0, so a, b and c get 0, 1 and 2
    // in spite of their equal 9s. The next load goes on with 3.
    Animal::LoadFromText("id,name\nauto,string\n9,a\n9,b\n9,c\n");
    EXPECT_EQ(Animal::Find(2)->name, "c");
    Animal::LoadFromText("id,name\nauto,string\nx,d\n");
    EXPECT_EQ(Animal::Find(3)->name, "d");
    EXPECT_FALSE(Animal::ContainsId(0)) << "a load replaces the table";
}

TEST_F(BaseModelTest, FindsByOtherFieldsOnlyWhenTheyAreUnique) {
    Animal::LoadFromText("id,name,legs\nint,string,int\n1,Bear,4\n2,Bird,2\n3,Fox,4\n");
    EXPECT_EQ(Animal::FindByProperty("name", std::string("Bird"))->id, 2);
    EXPECT_EQ(Animal::FindByProperty("name", 2), nullptr) << "the value must have the field's type";
    EXPECT_EQ(Animal::FindByProperty("wings", 2), nullptr);
    // No index on legs exists yet, so both four-legged animals are found.
    EXPECT_EQ(Animal::FindAllByProperty("legs", std::int32_t{4}).size(), 2u);
    // Only Bird has 2 legs, yet the lookup fails: the value 4 occurs twice, which makes the
    // property as a whole not unique.
    EXPECT_EQ(Animal::FindByProperty("legs", std::int32_t{2}), nullptr);
    EXPECT_TRUE(log.Contains(
        "Illegal attempt to fetch models on non-unique or non-ubiquitous property \"legs\" (value = '4')."));
    // The failed attempt left an index behind with one record for 4 and Bird for 2, and this
    // lookup is answered from it.
    EXPECT_EQ(Animal::FindByProperty("legs", std::int32_t{2})->id, 2)
        << "the partial index is used next time";
    EXPECT_EQ(Animal::FindAllByProperty("legs", std::int32_t{4}).size(), 1u)
        << "all-lookups then read the index too";
}

TEST_F(BaseModelTest, AllIsKeptFromItsFirstRead) {
    Animal::LoadFromText("id,name\nint,string\n1,Bear\n");
    EXPECT_EQ(Animal::All().size(), 1u);
    Animal::LoadFromText("id,name\nint,string\n1,Bear\n2,Fox\n");
    // The second load replaces the table, but the list from the first All call is still returned,
    // without Fox. Callers that need the new records have to look them up by id.
    EXPECT_EQ(Animal::All().size(), 1u);
    EXPECT_EQ(Animal::All().front()->name, "Bear");
}

}  // namespace basemodeltest
