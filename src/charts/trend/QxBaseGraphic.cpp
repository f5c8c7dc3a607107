/*
 * Default behaviour shared by every drawing layer: it has no children, it stores the security it
 * is given, and its Draw shifts the painter to the layer's rect so that DoDraw can paint from (0,
 * 0).
 */
#include "charts/trend/QxBaseGraphic.h"

#include <QPainter>

#include <stdexcept>

TQxBaseGraphic* TQxBaseGraphic::GetChilds(int) { return nullptr; }

int TQxBaseGraphic::GetCount() { return 0; }

void TQxBaseGraphic::AssignCommodity(TCommodity* Value) { FCommodity = Value; }

void TQxBaseGraphic::Draw()
{
    if (!FGraphics) return;
    FGraphics->translate(FRect.x(), FRect.y());
    if (FCommodity) DoDraw();
    // Undoing the shift leaves the shared painter as it was for the next layer drawn with it.
    FGraphics->translate(-FRect.x(), -FRect.y());
}

void TQxBaseGraphic::Add(TQxBaseGraphic*) { throw std::logic_error("不支持该方法"); }

void TQxBaseGraphic::Remove(TQxBaseGraphic*) { throw std::logic_error("不支持该方法"); }

void TQxBaseGraphic::SetGraphics(QPainter* AGraphics)
{
    FGraphics = AGraphics;
    if (FGraphics) FGraphics->setRenderHint(QPainter::Antialiasing, false);
}

void TQxBaseGraphic::SetRect(const QRect& ARect)
{
    FRect = ARect;
    // The relative rect keeps only the size, e.g. (68, 18, 200, 100) gives (0, 0, 200, 100).
    FRelativeRect = QRect(0, 0, ARect.width(), ARect.height());
}
