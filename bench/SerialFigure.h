#ifndef SERIALFIGURE_H
#define SERIALFIGURE_H

// To Panel and To PC of `records` zones through the window on the fake
// panels, `rounds` rounds in turns: the VelaN and Lumo8 panels on
// pseudo-terminals, each against the pauses its frames need on the wire
// (the least the walk can take); the network panel on loopback against the
// same walks over an in-process link.
void figureSerial(int records, int rounds);
// The figure's paths once, at the least cost: a To Panel of one zone to the
// VelaN panel and a To PC of one zone from the Lumo8 panel, each against
// its wire's pauses. For a run that only checks the figure still works.
void figureSerialOnce();

#endif // SERIALFIGURE_H
