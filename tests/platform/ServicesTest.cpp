// A service installed for a while and then removed leaves the one before it in place, so a test's
// stand-in never outlives the test and the program's own comes back.
#include "platform/KzServices.h"

#include <gtest/gtest.h>

namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual int Greet() = 0;
};
struct Other {
    int value = 7;
};

struct Fixed : Greeter {
    explicit Fixed(int n) : n(n) {}
    int Greet() override { return n; }
    int n;
};

TEST(ServicesTest, NestedInstallationsComeOffInTurn)
{
    EXPECT_EQ(kz::Service<Greeter>(), nullptr);
    Fixed program(1), test(2);
    {
        kz::Installed<Greeter> outer(&program);
        ASSERT_EQ(kz::Service<Greeter>(), &program);
        {
            kz::Installed<Greeter> inner(&test);
            EXPECT_EQ(kz::Service<Greeter>()->Greet(), 2);
        }
        EXPECT_EQ(kz::Service<Greeter>()->Greet(), 1);
    }
    EXPECT_EQ(kz::Service<Greeter>(), nullptr);
}

TEST(ServicesTest, EachServiceHasItsOwnPlace)
{
    Fixed greeter(3);
    Other other;
    kz::Installed<Greeter> g(&greeter);
    EXPECT_EQ(kz::Service<Other>(), nullptr);
    kz::Installed<Other> o(&other);
    EXPECT_EQ(kz::Service<Other>()->value, 7);
    EXPECT_EQ(kz::Service<Greeter>()->Greet(), 3);
}

} // namespace
