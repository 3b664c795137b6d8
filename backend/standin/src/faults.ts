// Faults that tests switch on through /standin/v1/faults: every realtime socket dropped, or every
// other request answered 503, for a number of seconds.

export class Faults {
  private unavailableUntil = 0;
  private socketsDroppedUntil = 0;
  private readonly dropListeners = new Set<() => void>();

  unavailable() {
    return Date.now() < this.unavailableUntil;
  }

  socketsRefused() {
    return Date.now() < this.socketsDroppedUntil;
  }

  onDropSockets(listener: () => void) {
    this.dropListeners.add(listener);
  }

  apply(mode: string, seconds: number) {
    const until = Date.now() + seconds * 1000;
    if (mode === "unavailable") this.unavailableUntil = until;
    else if (mode === "drop-sockets") {
      this.socketsDroppedUntil = until;
      for (const listener of this.dropListeners) listener();
    } else throw new RangeError(`unknown fault mode ${mode}`);
  }
}
