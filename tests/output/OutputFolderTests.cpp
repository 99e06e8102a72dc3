#include "OutputTestSupport.h"
#include "support/TestRegistry.h"

#include "output/OutputChoice.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace qentest;

// Batches side by side make the folders of one dropped tree at the same time:
// a parent made by another batch between a look and a mkdir is no failure.
TEST (OutputFolders, BatchesSideBySideMakeOneTreeTogether)
{
    const TemporaryFolder folder;
    const qentest::TestRegistry registry { qentest::Helper::none };
    const auto source = makeSource (folder.getChildFile ("take.wav"), 441, 44100, 2, 16);
    constexpr int batches = 6;

    for (int round = 0; round < 20; ++round)
    {
        const auto destination = folder.getChildFile ("out " + juce::String (round));
        ASSERT_TRUE (destination.createDirectory());
        std::atomic<int> waiting { batches };
        std::vector<juce::File> outputs (batches);
        std::vector<std::thread> threads;

        for (int batch = 0; batch < batches; ++batch)
            threads.emplace_back ([&, batch] {
                for (--waiting; waiting > 0;)
                    std::this_thread::yield();

                outputs[(size_t) batch] = writeOutput (registry, OutputChoice::wav16, source, destination,
                                                       "Artist/Album/CD" + juce::String (batch));
            });

        for (auto& thread : threads)
            thread.join();

        for (int batch = 0; batch < batches; ++batch)
            EXPECT_EQ (outputs[(size_t) batch], destination.getChildFile ("Artist/Album/CD" + juce::String (batch) + "/take.wav"))
                << "round " << round << ", batch " << batch;
    }
}
