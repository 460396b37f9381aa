// What the parameter window offers for a device type: every control a user can reach stands
// for a parameter that the type reads and writes under the protocol in use, and a caption
// shows only where its box does.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "parameter_window_fixture.h"
#include "support/catalogue_controls.h"

namespace varnex::test {
namespace {

struct Case {
    int type;
    sim::Protocol protocol;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << (c.protocol == sim::Protocol::Qvx ? "QVX" : "Modbus") << " type " << c.type;
}

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    return (info.param.protocol == sim::Protocol::Qvx ? "Qvx" : "Modbus") + std::to_string(info.param.type);
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (sim::Protocol protocol : {sim::Protocol::Modbus, sim::Protocol::Qvx})
        for (int type = 1; type <= 10; ++type) cases.push_back({type, protocol});
    return cases;
}

// Whether the type reads and writes the parameter of `control` under the protocol.
bool Carried(const QString& control, int type, sim::Protocol protocol) {
    if (protocol == sim::Protocol::Modbus) return FindParameter(control, type) != nullptr;
    for (const DeviceParameter& row : ParameterCatalogue()) {
        const QvxParameter* p = row.types.Has(type) ? row.QvxFor(DeviceTypeOf(type)) : nullptr;
        if (!p) continue;
        if (row.HasControl(control)) return true;
        for (const QvxOption& option : p->options)
            if (control == QLatin1String(option.control)) return true;
    }
    return false;
}

class UsableControls : public ParameterWindowTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UsableControls, EveryReachableControlIsReadAndWrittenForTheType) {
    const Case c = GetParam();
    Connect(c.type, {.type = c.type, .address = 5, .protocol = c.protocol});
    Open();
    ASSERT_NE(form, nullptr);
    for (const CatalogueControl& control : EachCatalogueControl()) {
        const std::string name = control.name.toStdString();
        QWidget* widget = form->Control(control.name);
        ASSERT_NE(widget, nullptr) << name;
        const bool usable = widget->isVisibleTo(form) && widget->isEnabled();
        if (usable) {
            EXPECT_TRUE(Carried(control.name, c.type, c.protocol)) << name << " is offered but does nothing";
        }
    }
}

// The response-delay boxes: the common one, or one per relay, and their captions "K1" and
// "K2" only above a box that shows.
TEST_P(UsableControls, ResponseDelayBoxesAndTheirCaptionsFollowWhatTheTypeCarries) {
    const Case c = GetParam();
    Connect(c.type, {.type = c.type, .address = 5, .protocol = c.protocol});
    Open();
    ASSERT_NE(form, nullptr);
    for (QLineEdit* box : {form->TextBox("txtTan"), form->TextBox("txtTan1"), form->TextBox("txtTan2")}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->isVisibleTo(form), Carried(box->objectName(), c.type, c.protocol));
    }
    EXPECT_EQ(form->Label("Label1")->isVisibleTo(form), form->TextBox("txtTan1")->isVisibleTo(form));
    EXPECT_EQ(form->Label("Label2")->isVisibleTo(form), form->TextBox("txtTan2")->isVisibleTo(form));
    EXPECT_TRUE(form->Label("lblTan")->isVisibleTo(form));
    // What shows is filled by the read.
    for (QLineEdit* box : {form->TextBox("txtTan"), form->TextBox("txtTan1"), form->TextBox("txtTan2")}) {
        if (box->isVisibleTo(form)) {
            EXPECT_FALSE(box->text().isEmpty()) << box->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTypeAndProtocol, UsableControls, ::testing::ValuesIn(AllCases()), Name);

}  // namespace
}  // namespace varnex::test
