// Faults that tests switch on through /standin/v1/faults: every realtime socket dropped, every
// other request answered 503, or the auth admin's deletion of users failing with 500, for a
// number of seconds.

export class Faults {
  private unavailableUntil = 0;
  private socketsDroppedUntil = 0;
  private userDeletionRefusedUntil = 0;
  private readonly dropListeners = new Set<() => void>();

  unavailable() {
    return Date.now() < this.unavailableUntil;
  }

  socketsRefused() {
    return Date.now() < this.socketsDroppedUntil;
  }

  userDeletionRefused() {
    return Date.now() < this.userDeletionRefusedUntil;
  }

  onDropSockets(listener: () => void) {
    this.dropListeners.add(listener);
  }

  apply(mode: string, seconds: number) {
    const until = Date.now() + seconds * 1000;
    if (mode === "unavailable") this.unavailableUntil = until;
    else if (mode === "refuse-user-deletion") this.userDeletionRefusedUntil = until;
    else if (mode === "drop-sockets") {
      this.socketsDroppedUntil = until;
      for (const listener of this.dropListeners) listener();
    } else throw new RangeError(`unknown fault mode ${mode}`);
  }
}
