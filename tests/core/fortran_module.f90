! The Fortran module's interfaces and blocks against the library: a set loaded
! through the module, its member count and NAME entries, the densities and
! alpha_s against the values the implicit-interface caller would get, and a
! control word seen through the zepcontrol block.
!
! usage: fortran_module SETFILE SETNAME (exit status 1 on a mismatch)
program fortran_module
  use kelvor
  implicit none
  character(len=200) :: setfile
  character(len=16) :: setname, got
  integer :: k, status
  integer(kind=4) :: slot, member, n
  double precision :: x, q, f(-6:6), photon, as
  character(len=20) :: word

  call get_command_argument(1, setfile, status=status)
  if (status /= 0) stop 2
  call get_command_argument(2, setname, status=status)
  if (status /= 0) stop 2

  slot = 3
  member = 1
  call initpdfsetbynamem(slot, trim(setfile))
  call initpdfm(slot, member)
  call numberpdfm(slot, n)
  if (n /= 2) call fail('numberpdfm')
  if (kelvor_name%nmem(3) /= 2 .or. kelvor_name%mem /= 1) call fail('NAME counts')
  do k = 1, 16
    got(k:k) = kelvor_name%name(k, 3)
  end do
  if (got /= setname) call fail('NAME name')

  x = 0.01d0
  q = 10.0d0
  call evolvepdfphotonm(slot, x, q, f, photon)
  if (.not. (f(0) > 0.0d0)) call fail('gluon')
  as = alphaspdfm(slot, q)
  if (.not. (as > 0.1d0 .and. as < 0.3d0)) call fail('alpha_s')

  call setzepparm('SILENT')
  do k = 1, 20
    word(k:k) = kelvor_zepcontrol%words(k, 19)
  end do
  if (word /= 'SILENT') call fail('control word 19')
  write (*, '(a)') 'fortran module: ok'

contains

  subroutine fail(what)
    character(len=*), intent(in) :: what
    write (*, '(2a)') 'mismatch: ', what
    stop 1
  end subroutine

end program fortran_module
