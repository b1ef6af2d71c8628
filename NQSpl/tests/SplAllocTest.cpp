#include "NQSpl/SplAlloc.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SplAlloc, RangesAddressTheirBlocksAndFreeingNullsTheHandle) {
  nqspl::VectorHandle<double> v;
  ASSERT_EQ(nqspl::AllocDoubleVector(v, 1, 4), S_OK);
  (*v)[1] = 1.5;
  (*v)[4] = 4.5;
  EXPECT_EQ(v->size(), 4u);
  EXPECT_EQ(v->data()[3], 4.5);
  EXPECT_EQ(nqspl::FreeDoubleVector(v, 1, 4), S_OK);
  EXPECT_EQ(v, nullptr);

  nqspl::MatrixHandle<float> m;
  ASSERT_EQ(nqspl::AllocFloatMatrix(m, 1, 3, 1, 2), S_OK);
  (*m)(3, 2) = 6.0f;
  EXPECT_EQ(m->row(3)[1], 6.0f);
  EXPECT_EQ((*m)(1, 1), 0.0f);
  EXPECT_EQ(nqspl::FreeFloatMatrix(m, 1, 3, 1, 2), S_OK);
  EXPECT_EQ(m, nullptr);

  // No rows at all is a valid, empty matrix; a block too large to have is E_OUTOFMEMORY with a null handle.
  nqspl::MatrixHandle<double> none;
  EXPECT_EQ(nqspl::AllocDoubleMatrix(none, 1, 0, 1, 5), S_OK);
  nqspl::VectorHandle<LONG> huge;
  EXPECT_EQ(nqspl::AllocIndexVector(huge, 1, std::numeric_limits<long>::max()), E_OUTOFMEMORY);
  EXPECT_EQ(huge, nullptr);
}
