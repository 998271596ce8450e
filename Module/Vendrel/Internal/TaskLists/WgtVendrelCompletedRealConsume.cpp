/*
 * Copies a row's two amounts into the fields the base class paints from, then asks for a repaint;
 * a null row gives zeros, drawn as "-".
 */
#include "WgtVendrelCompletedRealConsume.h"

WgtVendrelCompletedRealConsume::WgtVendrelCompletedRealConsume(QWidget* parent)
    : WgtVendrelRealConsume(parent)
{
}

void WgtVendrelCompletedRealConsume::SetData(const std::shared_ptr<Model::TaskRender>& row)
{
    real = row ? row->GetRealConsumeValue() : 0;
    original = row ? row->GetOriginalConsumeValue() : 0;
    update();
}
