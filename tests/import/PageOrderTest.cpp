// The order an import makes its pages in, and pages committed before the import has ended.
#include "import/ImportJob.h"
#include "import/ScoreImport.h"

#include "support/ScoreFiles.h"
#include "support/TestFiles.h"

#include <QColor>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(PageQueue, PagesComeNearestFirstAroundThePageAskedFor)
{
    struct Case {
        const char* name;
        int count;
        int wantAfter;   // takes before the page is asked for; -1: never
        int want;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"in order", 5, -1, 0, {0, 1, 2, 3, 4}},
        {"asked mid-way", 9, 2, 6, {0, 1, 6, 7, 5, 8, 4, 3, 2}},
        {"asked before counting", 6, 0, 4, {4, 5, 3, 2, 1, 0}},
        {"asked past the end", 3, 1, 7, {0, 1, 2}},
        {"asked for a page made", 4, 2, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageQueue queue;
        if (c.wantAfter == 0)
            queue.Want(c.want);
        queue.Reset(c.count);
        std::vector<int> order;
        for (int page; (page = queue.Take()) >= 0;) {
            order.push_back(page);
            if (int(order.size()) == c.wantAfter)
                queue.Want(c.want);
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(queue.Take(), -1);
    }
}

// Pages committed while the import runs: the pages made so far go into the destination at once,
// each later page as soon as it is written, and the result has nothing left to commit.
TEST(ImportTask, PagesCommittedEarlyArriveOneByOne)
{
    constexpr int kPages = 40, kWanted = 35;
    TempDir scores, work;
    const std::string pdf = scores.File("Etude.pdf");
    std::vector<QColor> colours;
    for (int i = 0; i < kPages; ++i)
        colours.push_back(QColor(6 * i, 40, 90));
    WriteColourPdf(pdf, colours, {595, 842});
    ImportOptions options;
    options.dpi = 72;
    options.threads = 1;
    const std::unique_ptr<ImportTask> task = ImportTask::Start({pdf, work.Str(), "ETUDE", options});
    task->Want(kWanted);
    ASSERT_TRUE(task->WaitForPage(kWanted, std::chrono::seconds(60)));
    // The pages before it come later: only those made before the request came (the first spread,
    // more on a busy machine) are there, not all of them.
    int before = 0;
    for (int k = 0; k < kWanted; ++k)
        before += task->PageReady(k);
    EXPECT_LT(before, kWanted - 5);
    // Nothing outside the hidden folder yet.
    EXPECT_EQ(EntryNames(work.Str()).size(), 1u);

    ASSERT_TRUE(task->CommitReadyPages());
    EXPECT_TRUE(fs::exists(work.File("ETUDE" + std::to_string(kWanted) + ".BMP")));
    for (int k = 0; k < kPages; ++k) {
        ASSERT_TRUE(task->WaitForPage(k, std::chrono::seconds(60))) << k;
        EXPECT_TRUE(fs::exists(work.File(k == 0 ? std::string("ETUDE.BMP") : "ETUDE" + std::to_string(k) + ".BMP")))
            << k;
    }
    ImportResult result = task->TakeResult();
    ASSERT_EQ(result.status, ImportResult::Imported) << result.message;
    EXPECT_TRUE(result.pages->Commit());
    result.pages.reset();
    EXPECT_EQ(EntryNames(work.Str()).size(), size_t(kPages));   // the hidden folder is gone
}
