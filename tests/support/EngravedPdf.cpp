/*
 * Draws a PDF of synthetic sheet music with vector lines, ellipses and text. Each page gets a
 * numbered title, then staves from top to bottom with bar lines, notes and a line of words.
 * Nothing is random: positions follow from the page size and the page number.
 */
#include "support/EngravedPdf.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

void WriteEngravedPdf(const std::string& path, int pages, QSizeF points)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so with zero margins the coordinates
    // below are points from the page's corner.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = points.width() * 0.08;
    const double staffGap = 6.5;   // between two lines of a staff, in points
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.fillRect(QRectF(QPointF(0, 0), points), Qt::white);
        QFont title(QStringLiteral("DejaVu Serif"));
        title.setPointSizeF(18);
        painter.setFont(title);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 20, points.width(), 40), Qt::AlignCenter,
                         QStringLiteral("Sonata No. %1").arg(page));
        QFont words(QStringLiteral("DejaVu Sans"));
        words.setPointSizeF(7);
        painter.setFont(words);
        for (double top = 90; top + 5 * staffGap + 20 < points.height() - margin; top += 70) {
            painter.setPen(QPen(Qt::black, 0.45));
            for (int line = 0; line < 5; ++line)
                painter.drawLine(QPointF(margin, top + line * staffGap),
                                 QPointF(points.width() - margin, top + line * staffGap));
            painter.setPen(QPen(Qt::black, 0.9));
            // The 0.1 keeps the fifth bar line, at the right margin, when the repeated additions
            // round slightly upwards.
            for (double x = margin; x <= points.width() - margin + 0.1; x += (points.width() - 2 * margin) / 4)
                painter.drawLine(QPointF(x, top), QPointF(x, top + 4 * staffGap));
            int note = 0;
            for (double x = margin + 14; x < points.width() - margin - 8; x += 17, ++note) {
                // The remainder runs from 0 to 8 half gaps, top line to bottom line. On page 1 the
                // notes start at 1, 6, 2, 7; the page number shifts the pattern.
                const double y = top + ((note * 5 + page) % 9) * staffGap / 2;
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                painter.drawEllipse(QPointF(x, y), 3.3, 2.4);
                painter.setPen(QPen(Qt::black, 0.7));
                painter.drawLine(QPointF(x + 3.1, y), QPointF(x + 3.1, y - 3.5 * staffGap));
            }
            painter.setPen(Qt::black);
            painter.drawText(QPointF(margin + 10, top + 4 * staffGap + 14),
                             QStringLiteral("Al-le-lu-ia, sing we now with joy and mirth"));
        }
    }
    painter.end();
}
