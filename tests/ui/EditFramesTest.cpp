// A line edit whose frame is copied looks as the plain one does, under every
// style Qt ships here, also after whatever changes its look.
#include "ui/EditFrames.h"

#include <gtest/gtest.h>

#include "support/ImageDifference.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include <array>
#include <functional>
#include <memory>

namespace {

// Two identical hosts hold read-only edits on one style; only the second is passed to
// CopyEditFrames, and after each change both are grabbed and must match pixel for pixel.
void ExpectCopiesLookAsDrawn(const QString& styleName)
{
    SCOPED_TRACE(styleName.toStdString());
    const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    // hosts is declared after style, so the widgets are destroyed before the style they use.
    std::array<QWidget, 2> hosts; // plain, copying
    std::array<QLineEdit*, 2> edits{};
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        hosts[i].resize(220, 60);
        edits[i] = new QLineEdit(QStringLiteral("-0,00  кг/см"), &hosts[i]);
        edits[i]->setStyle(style.get());
        edits[i]->setGeometry(6, 8, 150, 30);
        edits[i]->setReadOnly(true);
        hosts[i].show();
    }
    // The copy must give edit 1 a proxy style over the same base style, checked by name.
    ui::CopyEditFrames(&hosts[1]);
    ASSERT_NE(edits[1]->style(), edits[0]->style());
    const auto* twin = dynamic_cast<const QProxyStyle*>(edits[1]->style());
    ASSERT_TRUE(twin);
    ASSERT_EQ(twin->baseStyle()->name(), style->name());
    const struct {
        const char* Change;
        std::function<void(QLineEdit&)> Apply;
    } rows[] = {
        {"as made", [](QLineEdit&) {}},
        {"drawn again", [](QLineEdit&) {}},
        {"new value", [](QLineEdit& e) { e.setText(QStringLiteral("12,50  кг/см")); }},
        {"resized", [](QLineEdit& e) { e.resize(120, 24); }},
        {"focused", [](QLineEdit& e) { e.setFocus(); }},
        {"editable", [](QLineEdit& e) { e.setReadOnly(false); }},
        {"disabled", [](QLineEdit& e) { e.setEnabled(false); }},
        {"enabled", [](QLineEdit& e) { e.setEnabled(true); }},
        {"alarm",
         [](QLineEdit& e) {
             QPalette palette = e.palette();
             palette.setColor(QPalette::Base, Qt::red);
             e.setPalette(palette);
         }},
        {"alarm over", [](QLineEdit& e) { e.setPalette(QPalette()); }},
        {"frameless", [](QLineEdit& e) { e.setFrame(false); }},
    };
    // Changes are applied in turn and never undone, so each row sees the state left by the rows
    // before it, as "enabled" follows "disabled".
    for (const auto& row : rows) {
        std::array<QImage, 2> seen;
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            row.Apply(*edits[i]);
            // Activating the window and processing events lets focus and repaint settle before the
            // grab.
            hosts[i].activateWindow();
            QApplication::processEvents();
            seen[i] = hosts[i].grab().toImage();
        }
        EXPECT_EQ(LargestDifference(seen[1], seen[0]), 0) << row.Change;
    }
}

} // namespace

TEST(EditFrames, LookAsThePlainOnesUnderEveryStyleAfterEachChange)
{
    const QStringList styles = QStyleFactory::keys();
    // At least two styles, so more than one is compared.
    ASSERT_GE(styles.size(), 2);
    for (const QString& name : styles)
        ExpectCopiesLookAsDrawn(name);
}

// A style the factory cannot make again, such as a style sheet's, stays.
TEST(EditFrames, FieldsWithAStyleOfTheirOwnMakingKeepIt)
{
    QWidget host;
    auto* sheet = new QLineEdit(&host);
    sheet->setStyleSheet(QStringLiteral("color: red;"));
    auto* plain = new QLineEdit(&host);
    const QStyle* sheetStyle = sheet->style();
    // The style-sheet edit must keep its own style, while the plain one leaves the application
    // style.
    ui::CopyEditFrames(&host);
    EXPECT_EQ(sheet->style(), sheetStyle);
    EXPECT_NE(plain->style(), QApplication::style());
}
