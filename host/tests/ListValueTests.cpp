/*
 * Pins down how ListValue behaves at its edges: reads of absent or mistyped entries, the one-way
 * conversion from int to double, and copying, including a list stored into itself.
 */
#include "host/ListValue.h"

#include <gtest/gtest.h>

namespace {

TEST(ListValue, MissingAndMistypedIndexesReadAsEmptyValues)
{
    ListValue list;
    list.SetString(0, "text");
    // Writing index 2 grows the list to three entries and leaves index 1 as Null, while index 3,
    // past the end, is Invalid.
    list.SetInt(2, 7);
    ASSERT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list.GetType(1), ListValue::Type::Null);
    EXPECT_EQ(list.GetType(3), ListValue::Type::Invalid);
    // Every getter on every kind of index: none throws, each gives its empty value.
    for (size_t index : {size_t{0}, size_t{1}, size_t{5}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.GetInt(index), 0);
        EXPECT_FALSE(list.GetBool(index));
        EXPECT_EQ(list.GetDouble(index), 0.0);
        EXPECT_EQ(list.GetList(index).GetSize(), 0u);
    }
    EXPECT_EQ(list.GetString(2), "");
    EXPECT_EQ(list.GetString(0), "text");
}

TEST(ListValue, DoubleGetterAcceptsAnIntButNotTheReverse)
{
    ListValue list;
    list.SetInt(0, 3);
    list.SetDouble(1, 2.5);
    EXPECT_EQ(list.GetDouble(0), 3.0);
    EXPECT_EQ(list.GetInt(1), 0);
}

TEST(ListValue, CopiesAreDeepAndAnEntryCanBeStoredIntoItsOwnList)
{
    ListValue inner;
    inner.SetInt(0, 1);
    ListValue outer;
    outer.SetList(0, inner);
    ListValue copy = outer;
    inner.SetInt(0, 2);
    outer.SetList(0, inner);
    EXPECT_EQ(copy.GetList(0).GetInt(0), 1);
    EXPECT_EQ(outer.GetList(0).GetInt(0), 2);
    EXPECT_FALSE(copy == outer);

    // Replaces index 0 by a copy of itself nested one level deeper.
    outer.SetList(1, outer.GetList(0));
    // Before this call `outer` is [[2], [2]]; afterwards it is [[[2], [2]], [2]]. The argument is
    // the list being changed, so its old content must be copied before index 0 is overwritten.
    outer.SetList(0, outer);
    EXPECT_EQ(outer.GetList(0).GetList(0).GetInt(0), 2);
    EXPECT_EQ(outer.GetList(0).GetList(1).GetInt(0), 2);
}

}  // namespace
