"""A stand-in for speech-dispatcher: answers the Speech Synthesis Interface
Protocol on the socket where Orca looks for the speech server
($XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock), accepts everything, and
writes each text it is asked to speak to a file, one line each. No sound,
no synthesizer: what Orca hands over is all the test needs, and nothing here
can block Orca. Arguments: the file for the spoken texts."""

import os
import socket
import sys
import threading

SPOKEN = sys.argv[1]
folder = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher")
os.makedirs(folder, mode=0o700, exist_ok=True)
path = os.path.join(folder, "speechd.sock")
if os.path.exists(path):
    os.unlink(path)

REPLIES = {
    "HISTORY GET CLIENT_ID": "245-1\r\n245 OK CLIENT ID SENT\r\n",
    "LIST SYNTHESIS_VOICES": "249-stand-in\ten\tnone\r\n249 OK VOICE LIST SENT\r\n",
    "LIST VOICES": "249-MALE1\r\n249 OK VOICE LIST SENT\r\n",
    "LIST OUTPUT_MODULES": "250-stand-in\r\n250 OK MODULE LIST SENT\r\n",
    "QUIT": "231 HAPPY HACKING\r\n",
}


def serve(client):
    lines = client.makefile("rb")
    receiving, text, message = False, [], 0
    while True:
        line = lines.readline()
        if not line:
            return
        line = line.decode("utf-8", "replace").rstrip("\r\n")
        if receiving:
            if line == ".":
                receiving = False
                message += 1
                with open(SPOKEN, "a", encoding="utf-8") as out:
                    out.write(" ".join(text).replace("\n", " ") + "\n")
                text = []
                client.sendall(f"225-{message}\r\n225 OK MESSAGE QUEUED\r\n".encode())
            else:
                text.append(line[1:] if line.startswith("..") else line)
            continue
        command = line.upper()
        if command == "SPEAK":
            receiving = True
            client.sendall(b"230 OK RECEIVING DATA\r\n")
        elif command.startswith("GET "):
            client.sendall(b"251-0\r\n251 OK GET RETURNED\r\n")
        else:
            reply = next((r for c, r in REPLIES.items() if command.startswith(c)), "200 OK\r\n")
            client.sendall(reply.encode())
            if command == "QUIT":
                return


server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(8)
print("listening", flush=True)
while True:
    connection, _ = server.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
