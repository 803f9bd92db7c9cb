// The viewer names keys without Qt; its names must be the ones Qt's portable key-sequence text
// writes and reads, since a person edits them in the settings file and the window hands Qt's key
// codes over as they come.
#include "viewer/Keys.h"

#include <QKeySequence>
#include <gtest/gtest.h>

TEST(KeyNames, EveryNameIsQtsPortableTextOfItsKey)
{
    ASSERT_GT(KeyNames().size(), 80u);
    for (const KeyName& row : KeyNames()) {
        SCOPED_TRACE(row.name);
        const QKeySequence sequence(row.key);
        EXPECT_EQ(sequence.toString(QKeySequence::PortableText).toStdString(), row.name);
        const QKeySequence read = QKeySequence::fromString(QString::fromUtf8(row.name), QKeySequence::PortableText);
        ASSERT_EQ(read.count(), 1);
        EXPECT_EQ(read[0].key(), static_cast<Qt::Key>(row.key));
    }
}

TEST(KeyNames, ChordsWithModifiersReadAndWriteAsQtDoes)
{
    const int modifiers[] = {key::ShiftModifier, key::ControlModifier, key::AltModifier, key::MetaModifier,
                             key::ControlModifier | key::ShiftModifier,
                             key::MetaModifier | key::ControlModifier | key::AltModifier | key::ShiftModifier};
    for (int key : {key::PageDown, key::Left, key::Space, int(','), int('A'), key::F1 + 4})
        for (int mods : modifiers) {
            const KeyChord chord{key, mods};
            const std::string text = KeyChordText(chord);
            const QString qt = QKeySequence(QKeyCombination::fromCombined(mods | key)).toString(QKeySequence::PortableText);
            EXPECT_EQ(text, qt.toStdString());
            EXPECT_EQ(ParseKeyChord(text), chord) << text;
        }
}
