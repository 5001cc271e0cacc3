# A throwaway SMTP server on loopback for the mail export tests: prints its port, stores each
# message it takes in the given folder (the raw message, and every attachment decoded), and
# stops when its standard input closes. With a login and password it requires that login; with
# "unknown-mechanism" after them it offers only a login method no client knows.
import email, email.policy, os, socket, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

folder = sys.argv[1]
login = sys.argv[2].encode() if len(sys.argv) > 3 else None
password = sys.argv[3].encode() if len(sys.argv) > 3 else None


class Handler:
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(folder) if f.endswith('.eml')])
        with open(os.path.join(folder, 'message%d.eml' % n), 'wb') as f:
            f.write(envelope.original_content)
        with open(os.path.join(folder, 'message%d.rcpt' % n), 'w') as f:
            f.write('\n'.join(envelope.rcpt_tos))
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        for part in message.iter_attachments():
            with open(os.path.join(folder, 'attachment-' + part.get_filename()), 'wb') as f:
                f.write(part.get_payload(decode=True))
        with open(os.path.join(folder, 'message%d.subject' % n), 'w', encoding='utf-8') as f:
            f.write(str(message['subject']))
        return '250 OK'


class UnknownMechanismHandler(Handler):
    async def auth_X__UNKNOWN(self, server, args):
        return AuthResult(success=False)


def authenticate(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == login and data.password == password
    return AuthResult(success=ok, handled=False)  # handled=False: the server answers 535 itself


probe = socket.socket()
probe.bind(('127.0.0.1', 0))
port = probe.getsockname()[1]
probe.close()
options = {}
handler = Handler()
if login is not None:
    options = dict(authenticator=authenticate, auth_required=True, auth_require_tls=False)
if len(sys.argv) > 4 and sys.argv[4] == 'unknown-mechanism':
    handler = UnknownMechanismHandler()
    options['auth_exclude_mechanism'] = ['LOGIN', 'PLAIN']
controller = Controller(handler, hostname='127.0.0.1', port=port, **options)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
